// SPDX-License-Identifier: GPL-3.0-or-later
#include "synchro/bilanmiroir.h"

// Sums the six counters of both directions plus one per conflict line noted.
int BilanMiroir::changements() const
{
    return versDossierAjoutes + versDossierModifies + versDossierSupprimes + versCarnetAjoutes
           + versCarnetModifies + versCarnetSupprimes + int(conflits.size());
}
