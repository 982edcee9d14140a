/*
 * The caption is a fixed literal that is not passed through translation.
 */
#include "PlainMessage.h"

QString PlainMessageCaption()
{
    return QStringLiteral("markbench");
}
