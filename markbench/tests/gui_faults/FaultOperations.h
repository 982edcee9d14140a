// The page operations of the window's fault campaign: for each, how it is
// set up, carried out through the window's controls, and what the window
// shows as its result. A result is plain text, compared with the text of the
// same operation on a faultless reader.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class LoopbackHttpServer;
class QWidget;
class RecordingWorkbench;

struct OperationContext {
    RecordingWorkbench& Bench;
    LoopbackHttpServer& Server;
    bool Usb = true;
    QString FirmwareFile;   // the image the reader starts with
    QString ImageToWrite;   // what a firmware write sends
    QString ImageOut;       // where the reader writes each image it stores
    QString BackupFile;     // where a backup is saved
    QString ServedImage;    // what the online update downloads
};

struct FaultOperation {
    QString Name;
    bool UsbOnly = false;
    int Page = 0;
    // False: the page shows nothing, whether the reader carried the command
    // out or not (commands sent without reading the reply).
    bool Observable = true;
    // After start-up, before the fault: sends nothing to the reader.
    std::function<void(OperationContext&)> Prepare;
    // Carries the operation out through the controls; returns when it ended.
    std::function<void(OperationContext&)> Act;
    // What the window shows as the operation's result.
    std::function<QString(OperationContext&)> Result;
    // A failure the page shows other than in a message box; empty when none.
    std::function<QString(OperationContext&)> Report;
    // Files the operation writes.
    std::function<QStringList(OperationContext&)> Files;
};

const std::vector<FaultOperation>& FaultOperations();
const FaultOperation* FindFaultOperation(const QString& name);

struct Observation;
// The state of the operator's controls under root (whether each is enabled,
// a button's caption and check mark) into observation.Controls, and into
// observation.Busy whether the window shows the busy cursor, a running
// acquisition or transfer, or a modal window.
void ObserveControls(RecordingWorkbench& bench, QWidget* root, Observation& observation);
