#pragma once
// Carries the finisher's verdict back to the engine's thread through the
// event loop. Invoked by name, so that nothing made on the finisher's thread
// crosses over; the results cross through the join in OnTransferFinished.

#include <QObject>

class CRestoreEngine;

class CFinisherRelay : public QObject {
    Q_OBJECT
public:
    explicit CFinisherRelay(CRestoreEngine& engine) : m_Engine(engine) {}
    Q_INVOKABLE void Finished();

private:
    CRestoreEngine& m_Engine;
};
