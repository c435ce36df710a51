// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class OptionsLancement;

// xol --imprimer FICHIER.pdf [--jour JJ/MM/AA]: the week that starts on that
// day (the program's date without it) written as a PDF file of the book the
// command line names, with no window; for scripts.
class ImpressionCommande
{
public:
    // The exit status: 0 once the file is written; 1, with the reason in
    // French on the error output, when the book or the file fails.
    static int executer(const OptionsLancement &options);
};
