#pragma once

#include <QString>

// The message for a code the reader gives when a card read fails; empty for
// a code that has none.
QString CardErrorMessages(int code);
