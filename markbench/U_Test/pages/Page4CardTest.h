// Page 4, " 綜合測試 ": reading real answer sheets end to end. The operator
// edits or imports a card format, the page reviews it, hands it to the
// library as a file and reads cards one after another, with counters, the
// rate of the last card and, on request, a comparison of every string with
// the first.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class CardLog;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class ReaderSession;

class Page4CardTest : public QWidget {
    Q_OBJECT
public:
    explicit Page4CardTest(ReaderSession& session, QWidget* parent = nullptr);
    static QString Caption();

    // Rebuilds the format review in Memo2 (also run by start-up).
    void CheckFormatFile();
    // Start-up: no card read yet, and no text to compare cards against.
    void ResetCardCount();
    void ClearCompareReference() { CompareReference.clear(); }
    // The text cards are compared against; set from the first card read
    // while it is empty and comparison is on.
    QString Reference() const { return CompareReference; }

    // Asks for the format file to import; empty when none was chosen. Tests
    // replace it.
    std::function<QString()> ChooseFormatFile;
    // Folders tried in turn for "MemoFormat.txt". Tests replace them.
    QStringList MemoFormatFolders;

    QPlainTextEdit* Memo1 = nullptr;
    CardLog* Memo2 = nullptr;
    QPushButton* RzButton15 = nullptr;
    QPushButton* RzButton9 = nullptr;
    QPushButton* RzButton46 = nullptr;
    QCheckBox* RzCheckBox14 = nullptr;
    QCheckBox* RzCheckBox2 = nullptr;
    QCheckBox* RzCheckBox5 = nullptr;
    QCheckBox* RzCheckBox6 = nullptr;
    QCheckBox* RzCheckBox13 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QLineEdit* Edit6 = nullptr;

private:
    void RzButton15Click();
    void RzButton9Click();
    void RzCheckBox2Click();
    void RzCheckBox13Click();
    void RzButton46Click();
    // Saves Memo1 as "MemoFormat.txt" and names it to the library; false
    // when no folder took the file.
    bool LoadFormat();
    // The string of the card just read, read back and added to Memo2; none
    // when the reader went away before it was read back.
    std::optional<QByteArray> FetchCardString();
    // A card read that failed with a code other than "16": the motor stop,
    // the code's message; true when the run ends with it.
    bool FailedCardEndsRun(const QByteArray& reply, bool loopMode);
    // One card counted: run count, total, rate.
    void CountCard(int& runCount, qint64 elapsedNanoseconds);
    void ReadingRun();
    void LoopRun();

    ReaderSession& Session;
    // Cards read successfully since start-up.
    int TotalCardCount = 0;
    QString CompareReference;
    QString ChosenFile;
};
