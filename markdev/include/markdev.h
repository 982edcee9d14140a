/* markdev: the device library of the optical mark reader.
 *
 * The whole interface is three functions taking or giving NUL-terminated 8-bit
 * texts. All calls run on the caller's thread and return when the command is
 * done (up to seconds).
 *
 * Threads: the three functions share one lock, held for the whole call, so
 * calls from several threads run one after another (a caller waits while
 * another thread's call is in progress). OmrS and the OmrG after it are two
 * calls: another thread's command in between replaces the reply. Hosts that
 * command the reader from several threads use gyqe, which does both under one
 * hold of the lock.
 *
 * Time: one wait for the reader lasts at most 1 s on a serial line and 9 s
 * over USB. No call goes on past 60 s, whatever the reader answers: after
 * that no further wait for the reader begins and the command reports its
 * failure text, so a call returns at most one wait later (under 70 s).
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

#if defined(_WIN32)
#define MARKDEV_API __declspec(dllexport)
#else
#define MARKDEV_API __attribute__((visibility("default")))
#endif

/* Carries out one command text (must contain "/" unless it starts with "WC").
 * A text starting with "r" or a digit is a read-back text: it selects a window
 * of the received data for the next OmrG and sends nothing.
 *
 * The firmware chunk text is binary: "WC", a space, the more-follows mark
 * ('1': more chunks follow), the chunk length L (1 to 58) as a raw byte, then
 * L data bytes, which may include NUL. Its end is not its first NUL: the
 * library reads 5 + L bytes from command, so the caller must pass at least
 * that many; a shorter text is read past its end. Only the first 5 bytes must
 * lie before the first NUL (a shorter header gives "NO", nothing sent). */
MARKDEV_API void OmrS(const char* command);

/* Writes the reply of the last command into buffer: the status text and its
 * NUL, or, after a read-back text, exactly the raw window bytes (as many as
 * the read-back text is long; 8192 for one holding "ALL") and nothing after
 * them. The buffer must hold the whole reply. */
MARKDEV_API void OmrG(char* buffer);

/* OmrS then OmrG under one hold of the lock; returns the reply text, owned
 * by the library and kept per thread: valid until the calling thread's next
 * gyqe. Raw window bytes are seen up to their first NUL. */
MARKDEV_API const char* gyqe(const char* command);

#ifdef __cplusplus
}
#endif

#endif
