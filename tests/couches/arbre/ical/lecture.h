#include "ical/ecriture.h"
