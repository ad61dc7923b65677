/* The directory of the current drive through opendir/readdir: each entry
** as [name] type blocks, one per line, then the count.
*/
#include <stdio.h>
#include <dirent.h>

static const char* type_name(unsigned char t)
{
    switch (t) {
    case _CBM_T_SEQ: return "seq";
    case _CBM_T_PRG: return "prg";
    case _CBM_T_USR: return "usr";
    case _CBM_T_REL: return "rel";
    case _CBM_T_DEL: return "del";
    case _CBM_T_HEADER: return "header";
    default: return "other";
    }
}

int main(void)
{
    unsigned n = 0;
    struct dirent* e;
    DIR* d = opendir(".");
    if (!d) {
        printf("no dir\n");
        return 1;
    }
    while ((e = readdir(d)) != NULL) {
        printf("[%s] %s %u\n", e->d_name, type_name(e->d_type), e->d_blocks);
        ++n;
    }
    closedir(d);
    printf("%u entries\n", n);
    return 0;
}
