// What the page "固件升級" says when a firmware or update list may not be used
// for want of a valid signature, or because the trusted key is unusable.
#pragma once

#include "FirmwareMessages.h"
#include "signature_check.h"
#include "trusted_key.h"

#include <QString>

// What failed, in a few words: "缺少簽名文件", "簽名密鑰不符", ...
QString SignatureFailureText(firmware::SignatureVerdict verdict);

// The trusted key is configured but cannot be read or parsed: every update
// is refused. Names where the key came from and what is wrong with it.
PageMessage UpdateKeyMessage(const firmware::TrustedKey& key);

// A local image file at path whose signature beside it failed.
PageMessage ImageFileSignatureMessage(firmware::SignatureVerdict verdict, const QString& path);
// A downloaded update list or image whose signature failed.
PageMessage ListSignatureMessage(firmware::SignatureVerdict verdict);
PageMessage DownloadedImageSignatureMessage(firmware::SignatureVerdict verdict);
