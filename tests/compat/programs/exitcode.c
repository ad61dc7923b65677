/* Ends with the code the test left at $0340: returned from main, or given
** to exit() from a nested call when $0341 is not 0.
*/
#include <stdlib.h>

#define CODE (*(unsigned char*)0x0340)
#define BY_EXIT (*(unsigned char*)0x0341)

static void leave(unsigned char code)
{
    exit(code);
}

int main(void)
{
    if (BY_EXIT) {
        leave(CODE);
    }
    return CODE;
}
