// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/instruction.h"

void executerTexte(sqlite3 *base, const char *sql)
{
    const char *reste = sql;
    while (reste && *reste) {
        const char *debut = reste;
        Instruction instruction(base, debut, &reste);
        if (!instruction.vide())
            while (instruction.etape()) {
            }
        // Nothing read: the rest is blanks or comments.
        if (reste == debut)
            break;
    }
}
