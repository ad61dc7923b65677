/* Starts "chained" from the current drive with two arguments, through
** exec(); what follows runs only when that fails.
*/
#include <errno.h>
#include <stdio.h>
#include <unistd.h>

int main(void)
{
    printf("chain\n");
    exec("chained", "one two");
    printf("exec failed %d\n", errno);
    return 1;
}
