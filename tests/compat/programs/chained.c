/* Prints its arguments, one a line, and ends with their count as its code. */
#include <stdio.h>

int main(int argc, char** argv)
{
    int i;
    for (i = 0; i < argc; ++i) {
        printf("[%s]\n", argv[i]);
    }
    return argc;
}
