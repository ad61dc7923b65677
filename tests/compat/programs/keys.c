/* Keys through conio. The runtime has made each function key type one code
** (F1 133 ... HELP 140); this program gives F1 the text "hello" instead,
** writing KEYBUF ($055F: eight lengths, then the texts back to back).
** Shows whether kbhit sees no key at first and turns true once one is
** typed, then the code of every key cgetc returns, in hex, eight to a row
** from row 3, until a '.' comes. Then "pause": after the next key it waits
** a second before it reads again, so that the keys typed meanwhile queue
** up, and shows those codes from row 12 until the next '.'.
*/
#include <conio.h>
#include <string.h>
#include <time.h>

#define KEYBUF ((unsigned char*)0x055F)

static const unsigned char lengths[8] = {5, 1, 1, 1, 1, 1, 1, 1};
static const unsigned char texts[] = {'h', 'e', 'l', 'l', 'o', 137, 134, 138, 135, 139, 136, 140};

static unsigned char show(unsigned char first_row)
{
    unsigned char n = 0;
    unsigned char c;
    while ((c = cgetc()) != '.') {
        gotoxy((n % 8) * 3, first_row + n / 8);
        cprintf("%02x", c);
        ++n;
    }
    return n;
}

int main(void)
{
    unsigned char n;
    unsigned spins = 0;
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
    n = show(3);
    gotoxy(0, 10);
    cprintf("%u keys", n);
    gotoxy(0, 11);
    cputs("pause");
    while (!kbhit()) {
    }
    t = clock();
    while (clock() - t < CLOCKS_PER_SEC) {
    }
    n = show(12);
    gotoxy(0, 20);
    cprintf("%u queued", n);
    return 0;
}
