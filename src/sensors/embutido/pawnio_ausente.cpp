// The build was not given PawnIO's files: it carries none, and the sensor
// preparation says so instead of installing anything.
#include "sensors/pawnio_embutido.h"

DadosPawnIO pawnioEmbutido() { return {}; }
