/* Screen output through conio: text at set positions and colours, reverse
** characters, a line drawn with chline, the cursor left at a known place
** and shown while cgetc waits for a key; then the program ends.
*/
#include <conio.h>

int main(void)
{
    clrscr();
    textcolor(COLOR_RED);
    gotoxy(5, 3);
    cputs("alpha");
    textcolor(COLOR_GREEN);
    cputsxy(30, 20, "Omega");
    revers(1);
    cputsxy(0, 24, "rev");
    revers(0);
    textcolor(COLOR_YELLOW);
    gotoxy(10, 12);
    chline(4);
    gotoxy(12, 7);
    cursor(1);
    cgetc();
    return 0;
}
