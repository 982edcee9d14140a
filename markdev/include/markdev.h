/* markdev: the device library of the optical mark reader.
 *
 * The whole interface is three functions taking or giving NUL-terminated 8-bit
 * texts. All calls run on the caller's thread and return when the command is
 * done (up to seconds). One call at a time: the library has no lock.
 *
 * Status texts (first two characters of the reply):
 *   "OK"  success                     "08"  no reader, or no answer from it
 *   "00"  failure of some reads       "U"   reader online (answer to "R m/")
 *   "0K"  file or format accepted     "01"  file missing
 *   "06"  text rejected / format error
 *   "GO"/"NO"  firmware chunk or block: more to come / failed
 *   two upper-case hex digits: a reader status byte
 */
#ifndef MARKDEV_H
#define MARKDEV_H

#ifdef __cplusplus
extern "C" {
#endif

/* On Windows the three functions use the system's standard calling
 * convention (__stdcall, "WINAPI"), as host programs declare them, and are
 * exported by their bare names (the library's .def file names them). */
#if defined(_WIN32)
#define MARKDEV_API
#define MARKDEV_CALL __stdcall
#else
#define MARKDEV_API __attribute__((visibility("default")))
#define MARKDEV_CALL
#endif

/* Carries out one command text (must contain "/" unless it starts with "WC").
 * A text starting with "r" or a digit is a read-back text: it selects a window
 * of the received data for the next OmrG and sends nothing. */
MARKDEV_API void MARKDEV_CALL OmrS(const char* command);

/* Writes the reply of the last command into buffer: the status text and its
 * NUL, or, after a read-back text, the raw window bytes (no NUL after them).
 * The buffer must hold the whole reply. */
MARKDEV_API void MARKDEV_CALL OmrG(char* buffer);

/* OmrS then OmrG; returns the reply text, owned by the library and valid
 * until the next call. Raw window bytes are seen up to their first NUL. */
MARKDEV_API const char* MARKDEV_CALL gyqe(const char* command);

#ifdef __cplusplus
}
#endif

#endif
