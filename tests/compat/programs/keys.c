/* Keys through conio. The runtime has made each function key type one code
** (F1 133 ... HELP 140); this program gives F1 the text "hello" instead,
** writing KEYBUF ($055F: eight lengths, then the texts back to back).
** Shows whether kbhit sees no key at first and turns true once one is
** typed, then the codes cgetc returns in four rounds, each until a '.'
** comes, in hex, eight to a row, with their count below ("13 keys"):
**   from row 3 as typed;
**   from row 8, after "pause": the keys typed in the second after the next
**     key, read only then;
**   from row 12, after "none": with no key repeating;
**   from row 16, after "all": with every key repeating.
*/
#include <cbm.h>
#include <conio.h>
#include <string.h>
#include <time.h>

#define KEYBUF ((unsigned char*)0x055F)

static const unsigned char lengths[8] = {5, 1, 1, 1, 1, 1, 1, 1};
static const unsigned char texts[] = {'h', 'e', 'l', 'l', 'o', 137, 134, 138, 135, 139, 136, 140};

static void show(unsigned char first_row, const char* what)
{
    unsigned char n = 0;
    unsigned char c;
    while ((c = cgetc()) != '.') {
        gotoxy((n % 8) * 3, first_row + n / 8);
        cprintf("%02x", c);
        ++n;
    }
    gotoxy(0, first_row + (n + 7) / 8);
    cprintf("%u %s", n, what);
}

int main(void)
{
    unsigned spins = 0;
    unsigned char repeat;
    clock_t t;

    memcpy(KEYBUF, lengths, sizeof lengths);
    memcpy(KEYBUF + 8, texts, sizeof texts);
    clrscr();
    cputs("keys");
    gotoxy(0, 1);
    cprintf("idle %u", kbhit() ? 1 : 0);
    while (!kbhit()) {
        ++spins;
    }
    gotoxy(0, 2);
    cputs(spins ? "waited" : "at once");
    show(3, "keys");

    cputsxy(0, 7, "pause");
    while (!kbhit()) {
    }
    t = clock();
    while (clock() - t < CLOCKS_PER_SEC) {
    }
    show(8, "queued");

    repeat = kbrepeat(KBREPEAT_NONE);
    cputsxy(0, 11, "none");
    show(12, "single");
    kbrepeat(KBREPEAT_ALL);
    cputsxy(0, 15, "all");
    show(16, "repeated");
    kbrepeat(repeat);
    return 0;
}
