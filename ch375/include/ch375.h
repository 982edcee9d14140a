/* The CH375 interface: four calls with C linkage, the same in the library for
 * real readers (libch375usb, on libusb-1.0) and in the one connected to the
 * virtual reader (libch375sim). index is the device number, from 0.
 * Time-outs are 5000 ms until set; a time-out of 0 waits without limit. */
#ifndef CH375_H
#define CH375_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CH375_API __attribute__((visibility("default")))

/* Opens device index (reusing it while it stays attached). Returns
 * (void*)-1 when there is no such device. */
CH375_API void* CH375OpenDevice(uint32_t index);

/* Sets the write and read time-outs of device index, in milliseconds.
 * Nonzero on success. */
CH375_API int32_t CH375SetTimeout(uint32_t index, uint32_t writeMs, uint32_t readMs);

/* Writes *length bytes of buffer. Nonzero on success; *length is set to the
 * number of bytes written. */
CH375_API int32_t CH375WriteData(uint32_t index, void* buffer, uint32_t* length);

/* Reads the next transfer that carries bytes, at most *length of them (and at
 * most 64), into buffer. A halted endpoint is cleared and read again.
 * Nonzero on success; *length is set to the number of bytes read. */
CH375_API int32_t CH375ReadData(uint32_t index, void* buffer, uint32_t* length);

#ifdef __cplusplus
}
#endif

#endif
