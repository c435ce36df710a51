#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What a screen reader hears of Xol, read through the accessibility bus.

Walks the running program's windows as a screen reader does (AT-SPI,
pyatspi), goes from the planner to the zoom, About and the entry window by
pressing their buttons through the bus, and checks that every control named
in the windows' forms is heard by that name, and that no list is heard by its
text. Prints what it heard; exits 1 on a fault.

    lecteur.py SOURCES
"""
import sys
import time
import xml.etree.ElementTree as ET
from pathlib import Path

import pyatspi

SOURCES = Path(sys.argv[1])


def noms_des_formes(*formes):
    """The accessible names the forms give, with their control's class and name."""
    noms = []
    for forme in formes:
        for widget in ET.parse(SOURCES / forme).iter('widget'):
            for prop in widget.findall('property'):
                if prop.get('name') == 'accessibleName':
                    noms.append((widget.get('class'), widget.get('name'), prop.findtext('string')))
    return noms


def attendre(condition, quoi, delai=20.0):
    fin = time.time() + delai
    while time.time() < fin:
        try:
            resultat = condition()
        except Exception:
            resultat = None
        if resultat:
            return resultat
        time.sleep(0.1)
    raise SystemExit(f'lecteur : {quoi} ne vient pas sur le bus')


def programme():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == 'xol':
            return app
    return None


def descendants(objet):
    pile = [objet]
    while pile:
        o = pile.pop()
        yield o
        try:
            pile.extend(c for c in o if c is not None)
        except Exception:
            pass


def fenetre_montree(app, titre):
    """The shown window whose title passes the test."""
    for f in app:
        if f is not None and titre(f.name) and f.getState().contains(pyatspi.STATE_SHOWING):
            return f
    return None


def entendu(fenetre):
    """Every control of a window as heard: (role, name, value)."""
    vus = []
    for o in descendants(fenetre):
        try:
            valeur = o.queryText().getText(0, -1) if o.getRole() == pyatspi.ROLE_COMBO_BOX else ''
        except NotImplementedError:
            valeur = ''
        vus.append((o.getRoleName(), o.name, valeur))
    return vus


def presser(fenetre, nom):
    """Presses the button of that name (or, for a name ending in a blank, the
    first whose name starts with it) through the bus."""
    for o in descendants(fenetre):
        if o.getRole() == pyatspi.ROLE_PUSH_BUTTON and (o.name == nom or (nom.endswith(' ') and o.name.startswith(nom))):
            action = o.queryAction()
            for i in range(action.nActions):
                if action.getName(i) in ('Press', 'press', 'click'):
                    action.doAction(i)
                    return
    raise SystemExit(f'lecteur : pas de bouton « {nom} » dans « {fenetre.name} »')


fautes = []


# The role a screen reader announces for each kind of control of the forms.
ROLES = {
    'QComboBox': ('combo box',),
    'QPushButton': ('push button',),
    'QLineEdit': ('text',),
    'QPlainTextEdit': ('text',),
    'QLabel': ('label', 'image'),  # a picture is an image
    'QTableView': ('table',),
}


def verifier(titre, vus, formes, absents=()):
    print(f'== {titre}')
    for role, nom, valeur in vus:
        print(f'   {role} : « {nom} »' + (f' = « {valeur} »' if valeur else ''))
    entendus = {(role, nom) for role, nom, _ in vus}
    noms = {nom for _, nom, _ in vus}
    for classe, controle, attendu in noms_des_formes(*formes):
        if controle in absents:
            continue
        roles = ROLES.get(classe)
        if not any((r, attendu) in entendus for r in roles) if roles else attendu not in noms:
            fautes.append(f'{titre} : {controle} ({classe}) n\'est pas entendu comme '
                          f'{" ou ".join(roles) if roles else "contrôle"} « {attendu} »')
    # A list heard by its text: "01", "Janvier", "00"...
    textes = {f'{n:02d}' for n in range(100)} | {'Janvier', 'Fevrier', 'Mars', 'Avril', 'Mai', 'Juin', 'Juillet',
                                                 'Aout', 'Septembre', 'Octobre', 'Novembre', 'Decembre', ''}
    for role, nom, _ in vus:
        if role == 'combo box' and nom in textes:
            fautes.append(f'{titre} : une liste est entendue par son texte « {nom} »')


app = attendre(programme, 'le programme xol')
def est_semainier(titre):
    return titre.startswith('Semaine du')


semainier = attendre(lambda: fenetre_montree(app, est_semainier), 'le semainier')
# Hidden controls are not heard: the calendar's own month and year parts are
# Qt's, and the off-screen focus button is on screen for the bus.
verifier('semainier', entendu(semainier), ['planner/frmsem.ui'])

presser(semainier, 'Agrandir le ')
zoom = attendre(lambda: fenetre_montree(app, lambda t: t.startswith('Zoom')), 'le zoom')
verifier('zoom', entendu(zoom), ['planner/frmzoom.ui'])
presser(zoom, 'Fermer')
semainier = attendre(lambda: fenetre_montree(app, est_semainier), 'le semainier de retour')

presser(semainier, 'À propos de Xol')
apropos = attendre(lambda: fenetre_montree(app, lambda t: t == ''), 'la fenêtre À propos')
verifier('à propos', entendu(apropos), ['about/frmlog.ui'])

presser(semainier, 'Saisie des rendez-vous')
saisie = attendre(lambda: fenetre_montree(app, lambda t: t.startswith(('Rendez-vous', 'Enregistrement'))),
                  'la fenêtre de saisie')
time.sleep(1)  # its load's own timers
verifier('saisie', entendu(saisie), ['entry/frmxol.ui', 'purge/cadrespurge.ui'], absents=('Text2',))

if fautes:
    print('\n'.join(['', 'FAUTES :'] + fautes))
    sys.exit(1)
print('\nChaque contrôle est entendu par son nom.')
