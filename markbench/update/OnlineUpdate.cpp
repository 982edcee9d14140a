#include "OnlineUpdate.h"

#include "Down.h"
#include "DownloadProgress.h"
#include "UpdateChecks.h"
#include "UpdateLocations.h"
#include "UpdateOffer.h"

namespace {

QString ImageRefusal(ImageVerdict verdict)
{
    switch (verdict) {
    case ImageVerdict::Empty:
        return QStringLiteral("下載的固件文件是空的，未寫入OMR!");
    case ImageVerdict::TooLarge:
        return QStringLiteral("下載的固件文件超過262144字節，未寫入OMR!");
    case ImageVerdict::ChecksumMismatch:
        return QStringLiteral("下載的固件文件校驗碼(SHA-256)不符，未寫入OMR!");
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
    const QString folder = DownloadFolder();
    if (folder.isEmpty())
        return nullptr;
    DownOptions options;
    options.ListUrl = ListUrl(Settings.Base);
    options.ListFile = ListFilePath(folder);
    options.ReachTimeoutMs = Settings.ReachTimeoutMs;
    options.Limits = {MaxListBytes, Settings.IdleTimeoutMs};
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
    const QString folder = DownloadFolder();
    const QString listFile = ListFilePath(folder);
    QByteArray list;
    const bool listSaved = !folder.isEmpty()
                           && download(ListUrl(Settings.Base), MaxListBytes, list) == FetchOutcome::Done
                           && SaveWhole(listFile, list);
    if (Progress)
        ShowDownloadProgress(*Progress, 0, 1);
    if (!listSaved) {
        Tell(QStringLiteral("下載更新列表失敗，請檢查網絡聯接與防火牆設置!"), QMessageBox::Information);
        return false;
    }

    const UpdateOffer offer = ReadUpdateOffer(listFile, readerVersionText);
    switch (offer.What) {
    case UpdateOffer::Kind::None:
        return false;
    case UpdateOffer::Kind::BadReaderVersion:
        Tell(QStringLiteral("OMR的固件版本無法識別，無法與更新列表比較!"));
        return false;
    case UpdateOffer::Kind::BadListVersion:
        Tell(QStringLiteral("更新列表中的固件版本無效，未下載固件!"));
        return false;
    case UpdateOffer::Kind::Newer:
        break;
    }

    const QString imageFile = ImageFilePath(folder, offer.Version);
    firmwarePath = imageFile;
    QByteArray image;
    const FetchOutcome outcome = download(ImageUrl(Settings.Base, offer.Version), MaxImageBytes, image);
    if (outcome == FetchOutcome::Failed)
        return false;
    const ImageVerdict verdict = outcome == FetchOutcome::TooLarge ? ImageVerdict::TooLarge
                                                                   : CheckImage(image, offer.Sha256);
    if (verdict != ImageVerdict::Accepted) {
        Tell(ImageRefusal(verdict));
        return false;
    }
    return SaveWhole(imageFile, image);
}

FetchOutcome OnlineUpdate::download(const QUrl& url, qint64 maxBytes, QByteArray& body)
{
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

void OnlineUpdate::Tell(const QString& text, QMessageBox::Icon icon)
{
    if (ShowMessage)
        ShowMessage(text, QStringLiteral("提示"), icon);
}
