// The online update on the window's thread: the background check at
// start-up, the question whether its list offers newer firmware, and the
// download of list and image for the update button, with progress on the
// page's bar and its busy animation.
#pragma once

#include "HttpFetch.h"
#include "trusted_key.h"

#include <QByteArray>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QProgressBar>
#include <QString>
#include <QUrl>

#include <functional>

class Down;

struct PageMessage;

struct UpdateSettings {
    QString Base;  // the update server's base URL, ending in "/"
    int IdleTimeoutMs = 30000;
    int ReachTimeoutMs = 3000;
    // With a trusted key, the list and the image must each be signed, their
    // signatures beside them on the server as <file>.minisig.
    firmware::TrustedKey Key;
    // The background check at start-up, which serves the automatic update.
    bool AutoUpdate = true;
    // Base from UpdateBase(), the default time limits, the key from
    // MARKBENCH_UPDATE_PUBKEY or its file, and MARKBENCH_AUTO_UPDATE=0 to
    // leave the automatic update out.
    static UpdateSettings FromEnvironment();
};

class OnlineUpdate : public QObject {
    Q_OBJECT
public:
    // progress and animation belong to the page and may be null; the
    // animation is shown while a download runs, and runs while it is shown.
    OnlineUpdate(const UpdateSettings& settings, QProgressBar* progress, QWidget* animation,
                 QObject* parent = nullptr);
    ~OnlineUpdate() override;

    std::function<void(const QString& text, const QString& caption, QMessageBox::Icon icon)> ShowMessage;

    // Creates and starts the background check (which first deletes the local
    // list file); its Completed signal arrives on this thread. Null when
    // there is no download folder, the automatic update is off or the
    // trusted key is unusable.
    Down* StartBackgroundCheck();

    // Whether the list that the background check saved names newer firmware
    // than readerVersionText, in a form that may be used. Quiet.
    bool SavedListOffersNewer(const QString& readerVersionText) const;

    // Fetches the list afresh and, when it offers newer firmware, the image.
    // True when the image was downloaded, passed its checks and was saved;
    // firmwarePath then names it (it is set to the image's local path as soon
    // as the image is asked for). A list that cannot be fetched and an image
    // or version that fails its checks are reported through ShowMessage; an
    // image that cannot be fetched is not. With a trusted key, a list or an
    // image whose signature fails is reported and not saved; the image's
    // signature is saved beside it. An unusable key refuses, reported.
    bool ProcessUPfile(const QString& readerVersionText, QString& firmwarePath);

    // One GET with the busy animation shown and progress on the bar.
    FetchOutcome download(const QUrl& url, qint64 maxBytes, QByteArray& body);

    bool IsDownloading() const { return Downloading; }
    // The total the server announced for the current transfer, 0 for none.
    qint64 DownloadTotal() const { return AnnouncedTotal; }

private:
    void IdHTTP1WorkBegin(qint64 total);
    void IdHTTP1Work(qint64 count);
    void SetAnimation(bool running);
    void Tell(const QString& text, QMessageBox::Icon icon = QMessageBox::Warning);
    void Tell(const PageMessage& message);
    // Fetches the signature beside the file at url and checks the file's
    // bytes against it under the trusted key.
    firmware::SignatureVerdict CheckSigned(const QUrl& url, const QByteArray& file, QByteArray& signature);
    bool KeyTrusted() const { return Settings.Key.Status == firmware::TrustedKey::State::Trusted; }

    UpdateSettings Settings;
    QPointer<QProgressBar> Progress;
    QPointer<QWidget> Animation;
    QNetworkAccessManager Client;
    qint64 AnnouncedTotal = 0;
    bool Downloading = false;
};
