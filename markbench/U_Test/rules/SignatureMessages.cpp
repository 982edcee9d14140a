#include "SignatureMessages.h"

namespace {
const QString Hint = QStringLiteral("提示");

QString Failure(firmware::SignatureVerdict verdict)
{
    return QStringLiteral("簽名檢查失敗(") + SignatureFailureText(verdict) + QStringLiteral(")");
}
}

QString SignatureFailureText(firmware::SignatureVerdict verdict)
{
    using V = firmware::SignatureVerdict;
    switch (verdict) {
    case V::Valid:
        return QStringLiteral("簽名有效");
    case V::Missing:
        return QStringLiteral("缺少簽名文件");
    case V::Malformed:
        return QStringLiteral("簽名文件格式錯誤");
    case V::OtherKey:
        return QStringLiteral("簽名密鑰不符");
    case V::FileAltered:
        return QStringLiteral("簽名與文件內容不符");
    case V::CommentAltered:
        return QStringLiteral("簽名的可信註釋不符");
    case V::Unsupported:
        break;
    }
    return QStringLiteral("本程式無法檢查簽名");
}

PageMessage UpdateKeyMessage(const firmware::TrustedKey& key)
{
    return {QStringLiteral("更新密鑰無法讀取或解析，拒絕所有固件更新! (") + QString::fromStdString(key.Problem)
                + QStringLiteral(")"),
            Hint, MessageIcon::Critical};
}

PageMessage ImageFileSignatureMessage(firmware::SignatureVerdict verdict, const QString& path)
{
    return {QStringLiteral("固件文件") + Failure(verdict) + QStringLiteral(", 未寫入: ") + path, Hint,
            MessageIcon::Warning};
}

PageMessage ListSignatureMessage(firmware::SignatureVerdict verdict)
{
    return {QStringLiteral("更新列表") + Failure(verdict) + QStringLiteral("，未下載固件!"), Hint,
            MessageIcon::Warning};
}

PageMessage DownloadedImageSignatureMessage(firmware::SignatureVerdict verdict)
{
    return {QStringLiteral("下載的固件文件") + Failure(verdict) + QStringLiteral("，未寫入OMR!"), Hint,
            MessageIcon::Warning};
}
