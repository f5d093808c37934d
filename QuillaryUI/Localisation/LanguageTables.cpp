#include "QuillaryUI/Localisation/LanguageTables.hpp"

namespace quillary::ui {
namespace {

TextTable germanTable() {
    return {
        {"Back", "Zurück"},
        {"Clear text", "Text löschen"},
        {"Clear", "Löschen"},
        {"Undo", "Widerrufen"},
        {"On", "Ein"},
        {"Off", "Aus"},
        {"Loading your library…", "Deine Bibliothek wird geladen …"},
        {"Loading your library… (%lld / %lld)", "Deine Bibliothek wird geladen … (%lld / %lld)"},
        {"All episodes", "Alle Folgen"},
        {"Last N", "Letzte N"},
        {"Since date", "Seit Datum"},
        {"Only new from now", "Nur neue ab jetzt"},
        {"Last", "Letzte"},
        {"Since", "Seit"},
        {"%lld episodes", "%lld Folgen"},
        {"Done", "Fertig"},
        {"Transcribing", "Transkribiert"},
        {"Downloading", "Lädt"},
        {"Queued", "Eingereiht"},
        {"Pending", "Ausstehend"},
        {"Downloaded", "Geladen"},
        {"Failed", "Fehlgeschlagen"},
        {"Deferred", "Zurückgestellt"},
        {"Skipped", "Übersprungen"},
        {"Paused", "Pausiert"},
        {"Stale", "Veraltet"},
        {"Deleted", "Gelöscht"},
        {"Queue is stopped", "Warteschlange ist gestoppt"},
        {"Queue is running", "Warteschlange läuft"},
        {"Pausing — finishing current item, then pausing", "Pausiert — die laufende Folge wird noch fertig"},
        {"Queue is paused — press Start to resume", "Warteschlange pausiert — Start setzt sie fort"},
        {"Low disk space — queue paused", "Wenig Speicher — Warteschlange pausiert"},
        {"Quillary paused transcription because your Mac is nearly out of disk space. Open Manage Storage to remove "
         "files you no longer need, and empty the Trash — trashed items keep taking up space until it's emptied. "
         "Then press Start to continue.",
         "Quillary hat das Transkribieren pausiert, weil der Speicher fast voll ist. Öffne „Speicher verwalten“, um "
         "nicht mehr benötigte Dateien zu entfernen, und leere den Papierkorb — Objekte im Papierkorb belegen "
         "weiter Platz, bis er geleert ist. Drücke dann Start, um fortzufahren."},
        {"Show paused — enable it to transcribe", "Sendung pausiert — aktiviere sie zum Transkribieren"},
        {"Quillary skipped the pending episode(s) because their show is paused. Enable the show, then press Start "
         "again.",
         "Quillary hat die ausstehenden Folgen übersprungen, weil ihre Sendung pausiert ist. Aktiviere die Sendung "
         "und drücke dann erneut Start."},
        {"Nothing was transcribed", "Nichts wurde transkribiert"},
        {"Start finished without transcribing anything. Try Start again in a moment.",
         "Start ist ohne Transkription zu Ende gegangen. Versuche es gleich noch einmal."},
        {"Other", "Andere"},
        {"Library", "Bibliothek"},
        {"Watchlist", "Merkliste"},
        {"Shows", "Sendungen"},
        {"Queue", "Warteschlange"},
        {"Add", "Hinzufügen"},
        {"Status", "Status"},
        {"Help", "Hilfe"},
        {"Settings", "Einstellungen"},
        {"Cancel", "Abbrechen"},
        {"Couldn't load %@", "%@ konnten nicht geladen werden"},
        {"The file was unreadable, so Quillary started with defaults instead. Your original file was saved to %@ — "
         "check the log for details.",
         "Die Datei war nicht lesbar, darum hat Quillary mit den Standardwerten gestartet. Deine ursprüngliche Datei "
         "wurde als %@ gesichert — Einzelheiten stehen im Protokoll."},
        {"your subscriptions", "Deine Abos"},
        {"your settings", "Deine Einstellungen"},
        {"Instagram account needed", "Instagram-Konto nötig"},
        {"Connect an Instagram account to fetch this profile.",
         "Verbinde ein Instagram-Konto, um dieses Profil abzurufen."},
        {"No Instagram account", "Kein Instagram-Konto"},
        {"Couldn't refresh", "Aktualisierung fehlgeschlagen"},
        {"Couldn't refresh \"%@\". Check the log for details.",
         "„%@“ konnte nicht aktualisiert werden. Einzelheiten stehen im Protokoll."},
        {"Refreshed", "Aktualisiert"},
        {"the daily check is switched off", "die tägliche Prüfung ist ausgeschaltet"},
        {"it's outside your processing window", "es liegt außerhalb deines Verarbeitungsfensters"},
        {"your computer is running on battery", "dein Computer läuft mit Akku"},
        {"power saving is on", "der Energiesparmodus ist an"},
        {"no show is set to download automatically", "keine Sendung lädt automatisch"},
        {"Your computer is running out of disk space — %@ free.", "Auf deinem Computer wird der Speicher knapp — %@ frei."},
        {"Quillary can only free %@, and that isn't enough — you need about %@ more than that from elsewhere on your "
         "computer.",
         "Quillary kann nur %@ freigeben, und das reicht nicht — du brauchst etwa %@ mehr von anderswo auf deinem "
         "Computer."},
        {"Quillary has nothing of its own left to delete — the space has to come from elsewhere on your computer.",
         "Quillary hat nichts Eigenes mehr zu löschen — der Platz muss von anderswo auf deinem Computer kommen."},
        {"Quillary can free %@ by emptying its internal trash.", "Quillary kann %@ freigeben, indem es seinen internen Papierkorb leert."},
        {"Quillary can free %@ by deleting %@ already-transcribed media files. Your transcripts stay.",
         "Quillary kann %@ freigeben, indem es %@ bereits transkribierte Mediendateien löscht. Deine Transkripte bleiben."},
        {"Quillary can free %@ by deleting %@ already-transcribed media files and emptying its internal trash. Your "
         "transcripts stay.",
         "Quillary kann %@ freigeben, indem es %@ bereits transkribierte Mediendateien löscht und seinen internen "
         "Papierkorb leert. Deine Transkripte bleiben."},
        {"Even with free space, automatic fetching won't run right now: %@.",
         "Auch mit freiem Speicher läuft das automatische Abrufen gerade nicht: %@."},
        {"Low disk space — %@ free.", "Wenig Speicher — %@ frei."},
        {"Clean up now", "Jetzt aufräumen"},
        {"Cleaning up…", "Räume auf …"},
        {"Manage Storage", "Speicher verwalten"},
        {"Open Trash", "Papierkorb öffnen"},
        {"Settings…", "Einstellungen …"},
        {"Almost out of disk space", "Fast kein Speicher mehr frei"},
        {"Dismiss", "Schließen"},
        {"Low disk space warning", "Warnung: wenig Speicher"},
        {"%lld sources updated · %lld new episodes", "%lld Quellen aktualisiert · %lld neue Folgen"},
        {"Your followed shows could not be read. Check the log for details.",
         "Deine gefolgten Sendungen konnten nicht gelesen werden. Einzelheiten stehen im Protokoll."},
    };
}

}  // namespace

const LanguageTables& LanguageTables::shipped() {
    static const LanguageTables tables{{{"de", germanTable()}, {"en", TextTable{}}}};
    return tables;
}

}  // namespace quillary::ui
