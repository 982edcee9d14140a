// Page "連線測試": the link tests over the serial line and USB, each a loop
// of online probes with counters, and the network group, laid out only.
// Start-up enables the test button that matches the reader's interface.
#pragma once

#include <QWidget>

class LinkTestGroup;
class QPushButton;
class ReaderSession;

class Page5LinkTest : public QWidget {
    Q_OBJECT
public:
    explicit Page5LinkTest(ReaderSession& session, QWidget* parent = nullptr);
    static QString Caption();

    // The reader's interface letter, the last character of its model text:
    // "U" enables the USB test, "C" the serial test, "N" the network test.
    // Buttons start disabled and are never disabled here.
    void EnableForInterface(QChar letter);
    // A running test is stopped the way the operator would stop it: by
    // clicking its button. USB first, then serial.
    void StopRunningTests();
    // The USB test's button is enabled: start-up found a USB reader.
    bool UsbTestEnabled() const;

private:
    ReaderSession& Session;
    QPushButton* RzButton35 = nullptr;
    QPushButton* RzButton36 = nullptr;
    QPushButton* RzButton37 = nullptr;
    LinkTestGroup* SerialTest = nullptr;
    LinkTestGroup* UsbTest = nullptr;
};
