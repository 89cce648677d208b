#include "main_module.h"

int main(int argc, char **argv)
{
    return gal::Main(argc, argv);
}
