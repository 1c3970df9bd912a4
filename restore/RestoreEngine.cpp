// The engine's own life: it owns the progress timer and the finisher.

#include "RestoreEngine.h"

#include "FinisherRelay.h"

#include <QLockFile>

CRestoreEngine::CRestoreEngine(CRestoreView& view)
    : m_View(view), m_pFinisherRelay(std::make_unique<CFinisherRelay>(*this))
{
    QObject::connect(&m_ProgressTimer, &QTimer::timeout, &m_ProgressTimer, [this] { OnTimer(ID_TIMER_PROGRESS); });
}

CRestoreEngine::~CRestoreEngine()
{
    StopTransferAtOnce();
    OnDestroy();
}

void CFinisherRelay::Finished()
{
    m_Engine.OnTransferFinished();
}
