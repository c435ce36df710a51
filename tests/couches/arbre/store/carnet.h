#include "widgets/cadre.h"
