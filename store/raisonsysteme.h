#pragma once

#include <QString>

// The system's reason for a failed file call (errno), in French: Xol's
// messages are French, and the C library's texts follow the machine's locale.
QString raisonSysteme(int numero);
