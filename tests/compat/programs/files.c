/* stdio on the current drive: reads the lines of "notes", writes "result"
** and appends a line to it, reads it back, removes "old" and tries to
** remove and to open files that are not there. One line of output per step.
** Built with PAD defined, a table of that many bytes moves the runtime's
** data above $8000: its file names then lie under the ROM, and the runtime
** hands the KERNAL a copy at $025E instead.
*/
#include <stdio.h>
#include <string.h>
#include <errno.h>
#include <cbm.h>

static char line[80];
#ifdef PAD
const unsigned char pad[PAD] = {1};
#endif

static void failed(const char* what)
{
    printf("%s: fail %d/%d\n", what, errno, _oserror);
}

static unsigned show(const char* name)
{
    unsigned n = 0;
    FILE* f = fopen(name, "r");
    if (!f) {
        failed(name);
        return 0;
    }
    while (fgets(line, sizeof line, f)) {
        printf("<%s", line);
        ++n;
    }
    fclose(f);
    return n;
}

int main(void)
{
    FILE* f;
    unsigned lines = show("notes");

    f = fopen("result", "w");
    if (!f) {
        failed("write");
    } else {
        fputs("first line\n", f);
        fputs("second line\n", f);
        fprintf(f, "read %u\n", lines);
        printf("close %d\n", fclose(f));
    }
    f = fopen("result", "a");
    if (!f) {
        failed("append");
    } else {
        fputs("appended\n", f);
        printf("close %d\n", fclose(f));
    }
    show("result");
    printf("remove old %d\n", remove("old"));
    printf("remove gone %d\n", remove("gone") ? -1 : 0);
    f = fopen("gone", "r");
    printf("open gone %s\n", f ? "opened" : "null");
    if (f) {
        fclose(f);
    }
    printf("done\n");
    return 0;
}
