/*
 * Turns firmware signature verdicts, and a trusted key that cannot be used, into translated
 * messages for the firmware page. SignatureFailureText gives the short reason, and each check
 * message embeds it in its own text. UpdateKeyMessage is the only one with the critical icon,
 * because it stands for every update being refused.
 */
#include "SignatureMessages.h"

#include <QCoreApplication>

namespace {
// The translation context of the texts.
struct SignatureTexts {
    // Gives SignatureTexts a static tr(), so the texts below are looked up under that context.
    Q_DECLARE_TR_FUNCTIONS(SignatureTexts)
};

QString Hint()
{
    return SignatureTexts::tr("提示");
}
}

QString SignatureFailureText(firmware::SignatureVerdict verdict)
{
    using V = firmware::SignatureVerdict;
    switch (verdict) {
    case V::Valid:
        return SignatureTexts::tr("簽名有效");
    case V::Missing:
        return SignatureTexts::tr("缺少簽名文件");
    case V::Malformed:
        return SignatureTexts::tr("簽名文件格式錯誤");
    case V::OtherKey:
        return SignatureTexts::tr("簽名密鑰不符");
    case V::FileAltered:
        return SignatureTexts::tr("簽名與文件內容不符");
    case V::CommentAltered:
        return SignatureTexts::tr("簽名的可信註釋不符");
    // Unsupported, and any value outside the listed cases, falls through to the final text.
    case V::Unsupported:
        break;
    }
    return SignatureTexts::tr("本程式無法檢查簽名");
}

// The key's problem comes from the firmware library as it is: where the key
// came from (a path or the variable's name) and what is wrong with it.
PageMessage UpdateKeyMessage(const firmware::TrustedKey& key)
{
    // fromStdString reads the library's std::string as UTF-8.
    const QString problem = QString::fromStdString(key.Problem);
    return {SignatureTexts::tr("更新密鑰無法讀取或解析，拒絕所有固件更新! (%1)").arg(problem), Hint(),
            MessageIcon::Critical};
}

PageMessage ImageFileSignatureMessage(firmware::SignatureVerdict verdict, const QString& path)
{
    const QString failure = SignatureFailureText(verdict);
    // %1 takes the short reason and %2 the path of the image file.
    return {SignatureTexts::tr("固件文件簽名檢查失敗(%1), 未寫入: %2").arg(failure, path), Hint(), MessageIcon::Warning};
}

PageMessage ListSignatureMessage(firmware::SignatureVerdict verdict)
{
    const QString failure = SignatureFailureText(verdict);
    return {SignatureTexts::tr("更新列表簽名檢查失敗(%1)，未下載固件!").arg(failure), Hint(), MessageIcon::Warning};
}

PageMessage DownloadedImageSignatureMessage(firmware::SignatureVerdict verdict)
{
    const QString failure = SignatureFailureText(verdict);
    return {SignatureTexts::tr("下載的固件文件簽名檢查失敗(%1)，未寫入OMR!").arg(failure), Hint(), MessageIcon::Warning};
}
