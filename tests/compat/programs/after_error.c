/* Operations after one that failed: opens "gone", which is not there, then
** reads "notes"; renames "gone" (cc65's rename sends the command without
** reading the drive's answer), then reads "notes" again.
*/
#include <cbm.h>
#include <errno.h>
#include <stdio.h>

static char line[80];

static void show(const char* name)
{
    FILE* f = fopen(name, "r");
    if (!f) {
        printf("%s: fail %d/%d\n", name, errno, _oserror);
        return;
    }
    while (fgets(line, sizeof line, f)) {
        printf("<%s", line);
    }
    fclose(f);
}

int main(void)
{
    FILE* f = fopen("gone", "r");
    printf("gone %s\n", f ? "opened" : "null");
    show("notes");
    rename("gone", "other");
    show("notes");
    printf("done\n");
    return 0;
}
