#pragma once
// Worker threads and sleeping.

using AFX_THREADPROC = unsigned (*)(void* pParam);

// Starts `pfn(pParam)` on a detached thread. Returns false when the thread
// cannot be started; there is no thread object to keep.
bool AfxBeginThread(AFX_THREADPROC pfn, void* pParam);

void Sleep(unsigned milliseconds);
