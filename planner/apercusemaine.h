// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <memory>

class Semaine;

// The printer of a preview, made and set for the week's page before the
// dialog (which takes its name for its title) and gone after it (the
// dialog's own destructor still uses it).
struct ImprimanteApercu {
    // nom: the document's, as the planner's caption says the week.
    explicit ImprimanteApercu(const QString &nom);
    QPrinter imprimante{QPrinter::HighResolution};
};

// The print preview of a week (Ctrl+P in the planner): it holds the printer
// it shows and prints on, set for the week's page, and paints the week it
// was given whenever it asks (a change of paper, the print). Gone once closed.
class ApercuSemaine : private ImprimanteApercu, public QPrintPreviewDialog
{
public:
    // titre: the document's name, as the planner's caption says the week.
    ApercuSemaine(std::shared_ptr<const Semaine> semaine, const QString &titre, QWidget *parent);

private:
    void peindre(QPrinter *imprimante) const;

    const std::shared_ptr<const Semaine> m_semaine;
};
