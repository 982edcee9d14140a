/* Reads a reader's identity through markdev: model, serial number, firmware
 * version and OEM text, one "name: value" line each.
 *
 * Build against the installed library:
 *   cc read_identity.c $(pkg-config --cflags --libs markdev) -o read_identity
 *
 * A text field comes through gyqe: the command, then a read-back text whose
 * window holds the reader's answer, seen up to its first NUL. The serial
 * number is 4 raw bytes that may include 0, so it is fetched with OmrS and
 * OmrG into a buffer that holds the whole window. */
#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <markdev.h>

/* "r A 001", n spaces, "/": a window of the answer from its first byte, as long as the text. */
static void read_back_text(char* text, size_t spaces) {
  strcpy(text, "r A 001");
  memset(text + 7, ' ', spaces);
  strcpy(text + 7 + spaces, "/");
}

/* Prints name: the trimmed answer to command, or says why not. */
static int print_text_field(const char* name, const char* command, size_t spaces) {
  char read_back[256];
  const char* status = gyqe(command);
  if (strncmp(status, "OK", 2) != 0) {
    fprintf(stderr, "%s: \"%s\" answered %s\n", name, command, status);
    return 0;
  }
  read_back_text(read_back, spaces);
  const char* text = gyqe(read_back);
  size_t begin = 0, end = strlen(text);
  while (begin < end && (unsigned char)text[begin] <= ' ') ++begin;
  while (end > begin && (unsigned char)text[end - 1] <= ' ') --end;
  printf("%s: %.*s\n", name, (int)(end - begin), text + begin);
  return 1;
}

static int print_serial_number(void) {
  char read_back[128];
  unsigned char reply[1024];
  OmrS("R sn/");
  OmrG((char*)reply);
  if (strncmp((const char*)reply, "OK", 2) != 0) {
    fprintf(stderr, "serial number: \"R sn/\" answered %s\n", (const char*)reply);
    return 0;
  }
  read_back_text(read_back, 100);
  OmrS(read_back);
  OmrG((char*)reply); /* the window: 108 raw bytes, no NUL after them */
  unsigned long n = (unsigned long)reply[0] << 24 | (unsigned long)reply[1] << 16 | (unsigned long)reply[2] << 8 | reply[3];
  printf("serial number: %lu\n", n);
  return 1;
}

int main(void) {
  const char* online = gyqe("R m/");
  if (strcmp(online, "U") != 0) {
    fprintf(stderr, "no reader online (\"R m/\" answered %s)\n", online);
    return 1;
  }
  int ok = print_text_field("model", "v/", 100) && print_serial_number() &&
           print_text_field("firmware version", "R fv/", 100) && print_text_field("OEM text", "ROEM/", 200);
  return ok ? 0 : 1;
}
