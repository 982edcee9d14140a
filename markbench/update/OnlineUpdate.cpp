/*
 * Drives the online update: FromEnvironment builds the settings, StartBackgroundCheck starts a
 * Down check, and ProcessUPfile fetches list, signatures and image through download. download
 * raises Downloading, shows the animation and feeds the bar from the fetch's signals. Nothing is
 * saved before it passes its checks, in this order: list signature, list save, offer, image size
 * and checksum, then, with a trusted key, image signature and signature file before image file.
 * Messages reach the user only through ShowMessage, and none appear while it is unset.
 */
#include "OnlineUpdate.h"

#include "Down.h"
#include "DownloadProgress.h"
#include "MessageBoxIcon.h"
#include "SignatureMessages.h"
#include "UpdateChecks.h"
#include "UpdateLocations.h"
#include "UpdateOffer.h"

#include <QFile>

namespace {

// Accepted maps to empty text; ProcessUPfile calls this only with a refusal.
QString ImageRefusal(ImageVerdict verdict)
{
    switch (verdict) {
    case ImageVerdict::Empty:
        return OnlineUpdate::tr("下載的固件文件是空的，未寫入OMR!");
    case ImageVerdict::TooLarge:
        return OnlineUpdate::tr("下載的固件文件超過262144字節，未寫入OMR!");
    case ImageVerdict::ChecksumMismatch:
        return OnlineUpdate::tr("下載的固件文件校驗碼(SHA-256)不符，未寫入OMR!");
    case ImageVerdict::Accepted:
        break;
    }
    return QString();
}

} // namespace

UpdateSettings UpdateSettings::FromEnvironment()
{
    UpdateSettings settings;
    settings.Base = UpdateBase();
    settings.Key = firmware::TrustedKeyFromEnvironment();
    // Only 0 after trimming turns the check off; unset, empty or any other text leaves it on.
    settings.AutoUpdate = qEnvironmentVariable("MARKBENCH_AUTO_UPDATE").trimmed() != QStringLiteral("0");
    return settings;
}

OnlineUpdate::OnlineUpdate(const UpdateSettings& settings, QProgressBar* progress, QWidget* animation,
                           QObject* parent)
    : QObject(parent), Settings(settings), Progress(progress), Animation(animation)
{
    ConfigureUpdateClient(Client);
}

OnlineUpdate::~OnlineUpdate() = default;

Down* OnlineUpdate::StartBackgroundCheck()
{
    // A broken key stops the check quietly; other untrusted states run it without a key.
    if (!Settings.AutoUpdate || Settings.Key.Status == firmware::TrustedKey::State::Broken)
        return nullptr;
    const QString folder = DownloadFolder();
    if (folder.isEmpty())
        return nullptr;
    DownOptions options;
    options.ListUrl = ListUrl(Settings.Base);
    options.ListFile = ListFilePath(folder);
    options.ReachTimeoutMs = Settings.ReachTimeoutMs;
    options.Limits = {MaxListBytes, Settings.IdleTimeoutMs};
    if (KeyTrusted())
        options.Key = Settings.Key.Key;
    auto* check = new Down(options, this);
    check->Start();
    return check;
}

bool OnlineUpdate::SavedListOffersNewer(const QString& readerVersionText) const
{
    const QString folder = DownloadFolder();
    return !folder.isEmpty()
           && ReadUpdateOffer(ListFilePath(folder), readerVersionText).What == UpdateOffer::Kind::Newer;
}

bool OnlineUpdate::ProcessUPfile(const QString& readerVersionText, QString& firmwarePath)
{
    if (Downloading)
        return false;  // one update at a time; the running one reports
    if (Settings.Key.Status == firmware::TrustedKey::State::Broken) {
        Tell(UpdateKeyMessage(Settings.Key));
        return false;
    }
    const QString folder = DownloadFolder();
    const QString listFile = ListFilePath(folder);
    const QUrl listUrl = ListUrl(Settings.Base);
    QByteArray list;
    // With no download folder the list is not fetched, and the failure message below is shown as
    // for a failed fetch.
    const bool listFetched = !folder.isEmpty() && download(listUrl, MaxListBytes, list) == FetchOutcome::Done;
    // Resets the bar after the list so the image transfer starts from empty.
    if (Progress)
        ShowDownloadProgress(*Progress, 0, 1);
    QByteArray signature;
    // The list's signature is checked before saving, so a list that fails never replaces the saved
    // file.
    if (listFetched && KeyTrusted()) {
        const firmware::SignatureVerdict verdict = CheckSigned(listUrl, list, signature);
        if (verdict != firmware::SignatureVerdict::Valid) {
            Tell(ListSignatureMessage(verdict));
            return false;
        }
    }
    if (!listFetched || !SaveWhole(listFile, list)) {
        Tell(tr("下載更新列表失敗，請檢查網絡聯接與防火牆設置!"), QMessageBox::Information);
        return false;
    }

    const UpdateOffer offer = ReadUpdateOffer(listFile, readerVersionText);
    switch (offer.What) {
    case UpdateOffer::Kind::None:
        return false;
    case UpdateOffer::Kind::BadReaderVersion:
        Tell(tr("OMR的固件版本無法識別，無法與更新列表比較!"));
        return false;
    case UpdateOffer::Kind::BadListVersion:
        Tell(tr("更新列表中的固件版本無效，未下載固件!"));
        return false;
    case UpdateOffer::Kind::Newer:
        break;
    }

    const QString imageFile = ImageFilePath(folder, offer.Version);
    const QUrl imageUrl = ImageUrl(Settings.Base, offer.Version);
    // Set before the image is fetched, so the path is filled in even when the download then fails.
    firmwarePath = imageFile;
    QByteArray image;
    const FetchOutcome outcome = download(imageUrl, MaxImageBytes, image);
    // A failed fetch ends quietly; TooLarge becomes that verdict without checking the partial
    // body.
    if (outcome == FetchOutcome::Failed)
        return false;
    const ImageVerdict verdict = outcome == FetchOutcome::TooLarge ? ImageVerdict::TooLarge
                                                                   : CheckImage(image, offer.Sha256);
    if (verdict != ImageVerdict::Accepted) {
        Tell(ImageRefusal(verdict));
        return false;
    }
    // Without a trusted key, size and checksum are the only checks and no signature file is
    // written.
    if (!KeyTrusted())
        return SaveWhole(imageFile, image);
    const firmware::SignatureVerdict signatureVerdict = CheckSigned(imageUrl, image, signature);
    if (signatureVerdict != firmware::SignatureVerdict::Valid) {
        Tell(DownloadedImageSignatureMessage(signatureVerdict));
        return false;
    }
    // The page checks the image against its signature once more when it
    // reads the file to write it.
    const QString signatureFile = QString::fromStdString(firmware::SignaturePathOf(imageFile.toStdString()));
    // The signature goes first; if either write fails it is removed, so no new signature is left
    // beside an image that was not saved.
    if (SaveWhole(signatureFile, signature) && SaveWhole(imageFile, image))
        return true;
    QFile::remove(signatureFile);
    return false;
}

firmware::SignatureVerdict OnlineUpdate::CheckSigned(const QUrl& url, const QByteArray& file, QByteArray& signature)
{
    // How the fetch ended goes along, so a failed fetch becomes Missing and an oversized one
    // Malformed.
    const FetchOutcome fetched = download(SignatureUrl(url), firmware::kMaxSignatureFileBytes, signature);
    return CheckDownloadedSignature(Settings.Key.Key, file, fetched, signature).Verdict;
}

FetchOutcome OnlineUpdate::download(const QUrl& url, qint64 maxBytes, QByteArray& body)
{
    // Downloading stays true through Run, so a ProcessUPfile call arriving meanwhile returns at
    // once; AnnouncedTotal is cleared so a previous total cannot count for this transfer.
    Downloading = true;
    AnnouncedTotal = 0;
    SetAnimation(true);
    HttpFetch fetch(Client);
    connect(&fetch, &HttpFetch::Began, this, &OnlineUpdate::IdHTTP1WorkBegin);
    connect(&fetch, &HttpFetch::Progressed, this, &OnlineUpdate::IdHTTP1Work);
    const FetchOutcome outcome = fetch.Run(url, {maxBytes, Settings.IdleTimeoutMs});
    body = fetch.Body();
    // A busy bar (no total announced) stops: full on success, empty otherwise.
    if (Progress && AnnouncedTotal == 0)
        ShowDownloadProgress(*Progress, outcome == FetchOutcome::Done ? 1 : 0, 1);
    SetAnimation(false);
    Downloading = false;
    return outcome;
}

// Kept for IdHTTP1Work: after a total of 200000, a count of 50000 is shown as 50000 of 200000.
void OnlineUpdate::IdHTTP1WorkBegin(qint64 total)
{
    AnnouncedTotal = total;
    if (Progress)
        ShowDownloadProgress(*Progress, 0, total);
}

void OnlineUpdate::IdHTTP1Work(qint64 count)
{
    if (Progress)
        ShowDownloadProgress(*Progress, count, AnnouncedTotal);
}

void OnlineUpdate::SetAnimation(bool running)
{
    // The page's animation runs while it is shown.
    if (Animation)
        Animation->setVisible(running);
}

void OnlineUpdate::Tell(const PageMessage& message)
{
    if (ShowMessage)
        ShowMessage(message.Text, message.Caption, MessageBoxIcon(message.Icon));
}

void OnlineUpdate::Tell(const QString& text, QMessageBox::Icon icon)
{
    if (ShowMessage)
        ShowMessage(text, tr("提示"), icon);
}
