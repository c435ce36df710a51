// SPDX-License-Identifier: GPL-3.0-or-later
// Run by ctest or by hand, a test program never reads or writes its user's
// own folders: before main() runs, its XDG data, configuration, state and
// run-time folders are folders of its own in a temporary folder, which the
// programs it starts inherit, and which goes when it ends. A suite that needs
// other folders sets them over these.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class DossiersDeTest
{
public:
    DossiersDeTest()
    {
        const char *temporaire = std::getenv("TMPDIR");
        std::string modele = std::string(temporaire && *temporaire ? temporaire : "/tmp") + "/xol-test-XXXXXX";
        if (!::mkdtemp(modele.data()))
            std::abort();  // no folder of its own: the test must not run on the user's
        m_racine = modele;
        for (const auto &[variable, nom] : {std::pair{"XDG_DATA_HOME", "donnees"}, std::pair{"XDG_CONFIG_HOME", "config"},
                                            std::pair{"XDG_STATE_HOME", "etat"}, std::pair{"XDG_RUNTIME_DIR", "run"}}) {
            const std::string dossier = m_racine + "/" + nom;
            if (::mkdir(dossier.c_str(), 0700) != 0 || ::setenv(variable, dossier.c_str(), 1) != 0)
                std::abort();
        }
    }
    ~DossiersDeTest()
    {
        std::error_code ignoree;
        std::filesystem::remove_all(m_racine, ignoree);
    }
    DossiersDeTest(const DossiersDeTest &) = delete;
    DossiersDeTest &operator=(const DossiersDeTest &) = delete;

private:
    std::string m_racine;
};

const DossiersDeTest dossiers;

} // namespace
