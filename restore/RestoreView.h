#pragma once
// What the restore engine needs of a window: the engine's own view of it.
// Every call comes on the thread that runs the event loop. Texts are 8-bit,
// in the locale's encoding (UTF-8), as the engine's strings are.

#include <string>

class CRestoreView {
public:
    // Copies between the boxes and the engine's m_strFilePath / m_strLog:
    // false shows the strings (refresh), true reads the boxes back.
    virtual bool UpdateData(bool bSaveAndValidate = true) = 0;
    // "Did you remember to set Factory Defaults?"; true only for Yes.
    virtual bool AskFactoryDefaults() = 0;
    // The check and the login hold the event loop; the window may say so.
    virtual void ShowBusy(bool bBusy) = 0;
    // The progress bar, 0 to 100; the first call makes it.
    virtual void ShowProgress(int nPercent) = 0;
    // A new attempt: the bar, if made, goes back to 0, so that an old 100 %
    // never stands beside a new failure.
    virtual void ResetProgress() = 0;
    // Beside the bar: how the transfer goes (ShowTransferInfo) or why the
    // last stage failed (ShowReason). An empty text clears it.
    virtual void ShowTransferInfo(const std::string& text) = 0;
    virtual void ShowReason(const std::string& reason) = 0;
    // A transfer has started: nothing may start another until it has ended.
    virtual void TransferStarted() = 0;
    // The transfer has ended and everything it opened is released;
    // `bConfirmed` when the panel confirmed the whole backup.
    virtual void TransferEnded(bool bConfirmed) = 0;

protected:
    ~CRestoreView() = default;
};
