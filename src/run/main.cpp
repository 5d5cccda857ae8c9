#include "run/principal.h"

int main(int argc, char** argv) { return executar(argc, argv); }
