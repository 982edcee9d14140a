// What the page "固件升級" tells the operator at the end of a transfer.
#pragma once

#include "PlainMessage.h"
#include "transfer.h"

#include <QDate>
#include <QString>

#include <optional>
#include <string_view>

struct PageMessage {
    QString Text;
    QString Caption;
    MessageIcon Icon = MessageIcon::None;
};

// "通迅錯，未聯機， 請檢查數據線與電源線!": the link failed during a transfer.
PageMessage LinkLostMessage();

// Why an image file is not written; nothing for a good file.
std::optional<PageMessage> ImageFileMessage(firmware::ImageFileStatus status, const QString& path);

// The end of an update. Only an image the reader took is reported done; an
// answer that does not fit its chunk names the reply.
PageMessage WriteEndMessage(const firmware::WriteResult& result);

// The end of a backup that wrote no file, after the last reply; nothing
// where the backup ends silently (an unexpected status). markdev's "08" (no
// reader any more: it left during the backup) is the link lost, as "NO" is.
std::optional<PageMessage> BackupFailureMessage(firmware::BlockVerdict verdict, std::string_view reply);

PageMessage BackupDoneMessage();
PageMessage BackupFileMessage(const QString& path, const QString& error);

// The proposed backup file name: the firmware version text + ".bin", or the
// date in the system's short format + ".bin" when the version is blank;
// slashes, backslashes and control characters become '-'.
QString ProposedBackupName(const QString& version, const QDate& today);
