// The binding of the device library and the one thread that calls it.
//
// markdev calls block for up to seconds, so they run on a device thread of
// their own. Run() keeps the caller's sequential shape: it hands the job to
// the device thread and waits in a nested event loop where the window
// repaints, timers fire, and the operator's input passes the gate (Input):
// page changes, stop controls, modal dialogs and closing act at once, other
// input waits until no job is under way. Jobs run one at a time, in the
// order they were handed over: a Run() started from a timer or a stop
// control during another one queues its job behind it and returns first
// (the nested loops unwind innermost first).
#pragma once

#include "CommandInputGate.h"

#include <QByteArray>
#include <QLibrary>
#include <QObject>
#include <QStringList>
#include <QThread>

#include <functional>
#include <memory>

using OmrSFunction = void (*)(const char*);
using OmrGFunction = void (*)(char*);

class DeviceLink : public QObject {
    Q_OBJECT
public:
    DeviceLink();
    ~DeviceLink() override;

    // Tries each candidate in order (paths, or a bare name for the system's
    // search) and keeps the first library that loads and has OmrS and OmrG.
    bool Bind(const QStringList& candidates);
    bool IsBound() const { return OmrS != nullptr && OmrG != nullptr; }
    QString BoundPath() const;

    // Runs job on the device thread and returns when it is done.
    void Run(const std::function<void()>& job);
    // A job is under way: timer work that can wait should skip its turn.
    bool IsBusy() const { return JobsInFlight > 0; }
    // What the operator's input does while a job is under way.
    CommandInputGate Input;

    OmrSFunction OmrS = nullptr;
    OmrGFunction OmrG = nullptr;

private:
    std::unique_ptr<QLibrary> Library;
    QThread DeviceThread;
    QObject* DeviceContext = nullptr;  // lives on DeviceThread
    int JobsInFlight = 0;
};

// Where markbench looks for the device library: beside the program, then in
// ../lib relative to the program's folder, then by the system's search.
QStringList DefaultMarkdevCandidates();
