// remover.exe driven as a separate process, the way an uninstaller and the
// rest of the system meet it: exact command lines, show flags, working
// folders, files held open and released, its window found and closed from
// outside.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "remover_fixture.h"

namespace {

// Another file under path, as an installer writes a new uninstaller.
void WriteNewFile(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file) << "error " << GetLastError();
    DWORD written = 0;
    WriteFile(file, "the new uninstaller", 19, &written, nullptr);
    CloseHandle(file);
}

// A tail that names no file it may remove gives remover.exe nothing to
// wait for: it ends at once with status 0, makes no window and touches
// nothing, and a file that takes the name later is no business of its own.
// Its own image cannot go while it runs: started on it, a copy would wait
// for ever.
TEST_F(Remover, EndsAtOnceWithoutAWindowOnATailThatNamesNoFileToRemove)
{
    // The watch sees the window of a start that has a target.
    const std::vector<std::string> made = WatchWindowsMade("remover.exe " + MakeTool(), 2000).windows;
    ASSERT_NE(made.end(), std::find(made.begin(), made.end(), REMOVER_CLASS_NAME_TEXT));

    const std::string tool = PathOf("Tool\\tool.exe");
    const std::string copy = PathOf("Copy\\remover.exe");
    const struct {
        std::string commandLine;
        std::wstring image;
    } cases[] = {
        // An empty tail.
        {"remover.exe", REMOVER_IMAGE},
        {"remover.exe   ", REMOVER_IMAGE},
        {"\"C:\\Program Files\\remover.exe\"", REMOVER_IMAGE},
        {"\"C:\\Program Files\\remover.exe\"   ", REMOVER_IMAGE},
        // No file.
        {"remover.exe " + PathOf("Tool\\absent.exe"), REMOVER_IMAGE},
        {"remover.exe " + PathOf("Folder"), REMOVER_IMAGE},
        {"remover.exe " + PathOf("Folder") + "\\", REMOVER_IMAGE},
        {"remover.exe \"" + tool + "\"", REMOVER_IMAGE},
        // The whole line is the path, opening quote and all.
        {"\"remover.exe " + tool, REMOVER_IMAGE},
        {"remover.exe " + PathOf("Tool\\*.exe"), REMOVER_IMAGE},
        {"remover.exe nul", REMOVER_IMAGE},
        {"remover.exe " + PathOf("Tool\\nul"), REMOVER_IMAGE},
        // \\?\ means these characters exactly: no . resolved.
        {"remover.exe \\\\?\\" + PathOf("Tool\\.\\tool.exe"), REMOVER_IMAGE},
        // Its own image.
        {"remover.exe " + copy, Widen(copy)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        // Each row's files anew, so that a row that deletes one fails alone.
        std::filesystem::remove_all(PathOf("Tool"));
        std::filesystem::remove_all(PathOf("Folder"));
        std::filesystem::remove_all(PathOf("Copy"));
        ASSERT_EQ(tool, MakeTool());
        MakeFolder("Folder");
        MakeFolder("Copy");
        ASSERT_TRUE(CopyFileW((Widen(ProgramFolder()) + REMOVER_IMAGE).c_str(), Widen(copy).c_str(), TRUE));
        const Watched watched = WatchWindowsMade(Widen(c.commandLine), HANG_MS, Launch().Image(c.image));
        EXPECT_TRUE(watched.windows.empty()) << watched.windows.size() << " windows, the first of class "
                                             << watched.windows[0];
        EXPECT_EQ(0u, WaitForExit(watched.process, 0));
        EXPECT_TRUE(Exists("Tool\\tool.exe"));
        EXPECT_TRUE(Exists("Folder"));
        EXPECT_TRUE(Exists("Copy\\remover.exe"));
    }
}

// Its own image is found by its whole wide name: the image in a folder
// whose name the ANSI code page holds only by best fit (Łukasz, in code
// pages 1252 and 932 alike), started through a hard link, is still its own,
// and so is a look-alike never taken for it.
TEST_F(Remover, EndsAtOnceOnItsOwnImageThroughAHardLinkOutsideTheCodePage)
{
    const std::wstring foreign = Widen(PathOf("")) + L"\\\u0141ukasz";
    ASSERT_TRUE(CreateDirectoryW(foreign.c_str(), nullptr));
    MakeFolder("Linked");
    for (const wchar_t* image : {REMOVER_IMAGE, ANSI_REMOVER_IMAGE}) {
        SCOPED_TRACE(image == REMOVER_IMAGE ? "UTF-8 image" : "ANSI image");
        const std::wstring copy = foreign + L"\\remover.exe";
        const std::string link = PathOf("Linked\\remover.exe");
        ASSERT_TRUE(CopyFileW((Widen(ProgramFolder()) + image).c_str(), copy.c_str(), FALSE));
        DeleteFileA(link.c_str());
        ASSERT_TRUE(CreateHardLinkW(Widen(link).c_str(), copy.c_str(), nullptr));

        const Watched watched = WatchWindowsMade(Widen("remover.exe " + link), HANG_MS, Launch().Image(copy));
        EXPECT_TRUE(watched.windows.empty());
        EXPECT_EQ(0u, WaitForExit(watched.process, 0));
        EXPECT_TRUE(Exists("Linked\\remover.exe"));
    }
}

// Started from a network share on its own image's path, it knows its own
// image by its \\?\UNC\ form, and ends at once: the wait would never end.
// (tools/wine-session maps \\remover-server\share under Wine.)
TEST_F(Remover, EndsAtOnceOnItsOwnImageOnAShare)
{
    const std::wstring image = L"\\\\remover-server\\share\\remover-own-image.exe";
    const std::wstring shipped = std::wstring(REMOVER_IMAGE).find(L'\\') != std::wstring::npos
                                     ? REMOVER_IMAGE
                                     : Widen(ProgramFolder()) + REMOVER_IMAGE;
    if (!CopyFileW(shipped.c_str(), image.c_str(), FALSE))
        GTEST_SKIP() << "no share \\\\remover-server\\share here";
    PROCESS_INFORMATION process = Start(L"\"" + image + L"\" " + image, Launch().Image(image));
    EXPECT_EQ(0u, WaitForExit(process));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(image.c_str()));
    DeleteFileW(image.c_str());
}

TEST_F(Remover, RemovesADeletableTargetAndItsFolderAtTheFirstTick)
{
    const std::string target = MakeTool();
    PROCESS_INFORMATION process = StartOn(target);
    // No attempt at start: the first comes a timer period later.
    Sleep(100);
    EXPECT_TRUE(Exists("Tool\\tool.exe"));

    EXPECT_EQ(0u, WaitForExit(process));
    EXPECT_FALSE(Exists("Tool"));
    EXPECT_TRUE(Exists(""));
}

TEST_F(Remover, RemovesAHeldTargetOnceItIsReleased)
{
    const DWORD allSharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const struct {
        const char* what;
        DWORD sharing;
        DWORD access;
        DWORD attributes;
        bool markedWhileHeld;
    } cases[] = {
        {"held as a running exe", FILE_SHARE_READ, GENERIC_READ, FILE_ATTRIBUTE_NORMAL, false},
        // Identified all the same: a handle that asks for no access opens it.
        {"held exclusively", 0, GENERIC_READ, FILE_ATTRIBUTE_NORMAL, false},
        // Deletion refuses a read-only file until its flag goes.
        {"read-only", FILE_SHARE_READ, GENERIC_READ, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, false},
        // Deletion only marks the file: its name, and so the folder, stays
        // until the holder (a scanner, an indexer) lets go.
        {"held with delete sharing", FILE_SHARE_READ | FILE_SHARE_DELETE, GENERIC_READ, FILE_ATTRIBUTE_NORMAL,
         true},
        // A holder that may delete it itself: remover.exe's own opens share
        // deletion too, so its deletion is accepted all the same.
        {"held with DELETE access and full sharing", allSharing, GENERIC_READ | DELETE, FILE_ATTRIBUTE_NORMAL,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakeFolder("Tool");
        HeldFile held(PathOf("Tool\\tool.exe"), c.sharing, c.access);
        ASSERT_TRUE(held.IsHeld());
        ASSERT_TRUE(SetFileAttributesA(PathOf("Tool\\tool.exe").c_str(), c.attributes));
        HWND window = nullptr;
        PROCESS_INFORMATION process = StartWaiting(PathOf("Tool\\tool.exe"), &window);
        ASSERT_NE(nullptr, window);
        EXPECT_FALSE(IsWindowVisible(window));
        Sleep(1500);
        EXPECT_EQ(STILL_ACTIVE, WaitForExit(process, 0));
        EXPECT_TRUE(Exists("Tool\\tool.exe"));

        // Marked while held, the name goes with the holder's last handle,
        // not at a later tick. (Under Wine, a look of remover.exe's at the
        // name in that very moment keeps it until that look ends: well
        // within a fifth of a period.)
        held.Release();
        if (c.markedWhileHeld)
            EXPECT_GT(WaitUntilGone(PathOf("Tool\\tool.exe"), REMOVE_TIMER_MS / 5.0), 0.0)
                << "the deletion was not pending";
        EXPECT_EQ(0u, WaitForExit(process));
        EXPECT_FALSE(Exists("Tool"));
    }
}

// The uninstaller deleted app.dll while a scanner held it with delete
// sharing: its name, and so the folder, stays until the scanner lets go,
// which it does a second after remover.exe deleted its own target. The
// folder is tried again for about two seconds: it goes. A file of the
// user's that stays keeps the folder, and remover.exe ends all the same.
TEST_F(Remover, RemovesTheFolderOnceASiblingDeletedUnderAScannerGoes)
{
    const struct {
        const char* what;
        bool siblingDeleted;
    } cases[] = {
        {"a sibling deleted while a scanner holds it", true},
        {"a sibling that stays", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = MakeTool();
        HeldFile scanner(PathOf("Tool\\app.dll"), FILE_SHARE_READ | FILE_SHARE_DELETE);
        ASSERT_TRUE(scanner.IsHeld());
        if (c.siblingDeleted)
            ASSERT_TRUE(DeleteFileA(PathOf("Tool\\app.dll").c_str()));
        PROCESS_INFORMATION process = StartOn(target);
        ASSERT_GT(WaitUntilGone(target, HANG_MS), 0.0);
        Sleep(1000);
        EXPECT_TRUE(Exists("Tool"));
        scanner.Release();

        EXPECT_EQ(0u, WaitForExit(process));
        EXPECT_EQ(!c.siblingDeleted, Exists("Tool"));
        EXPECT_EQ(!c.siblingDeleted, Exists("Tool\\app.dll"));
        std::filesystem::remove_all(PathOf("Tool"));
    }
}

TEST_F(Remover, KeepsAFolderThatStillHoldsOtherFiles)
{
    const std::string target = MakeTool();
    MakeFile("Tool\\settings.ini");
    EXPECT_EQ(0u, WaitForExit(StartOn(target)));
    EXPECT_FALSE(Exists("Tool\\tool.exe"));
    EXPECT_TRUE(Exists("Tool\\settings.ini"));
}

// \\?\ asks for exactly these characters: the file they name goes, or,
// where they name none, nothing does. Made full, u.exe. and u.exe  (with a
// trailing space) would become u.exe, and absent\..\u.exe and .\u.exe too.
TEST_F(Remover, TakesAVerbatimPathExactlyAsItStands)
{
    const std::string verbatim = "\\\\?\\" + PathOf("P");
    const struct {
        const char* what;
        std::vector<std::string> made; // verbatim names below the scratch folder
        std::string target;
        std::vector<std::string> gone;
    } cases[] = {
        {"u.exe. beside u.exe", {"P\\u.exe", "P\\u.exe."}, verbatim + "\\u.exe.", {"P\\u.exe."}},
        {"u.exe. absent", {"P\\u.exe"}, verbatim + "\\u.exe.", {}},
        {"u.exe with a trailing space", {"P\\u.exe", "P\\u.exe "}, verbatim + "\\u.exe ", {"P\\u.exe "}},
        {"absent\\..", {"P\\u.exe"}, verbatim + "\\absent\\..\\u.exe", {}},
        {".", {"P\\u.exe"}, verbatim + "\\.\\u.exe", {}},
        {"a folder P.", {"P\\u.exe", "P.\\u.exe"}, verbatim + ".\\u.exe", {"P.\\u.exe", "P."}},
        {"plain", {"P\\u.exe"}, verbatim + "\\u.exe", {"P\\u.exe", "P"}},
        // Not verbatim: Windows drops the trailing dot, as it always has.
        {"u.exe. without \\\\?\\", {"P\\u.exe", "P\\u.exe."}, PathOf("P") + "\\u.exe.", {"P\\u.exe"}},
    };
    const std::string root = "\\\\?\\" + PathOf("") + "\\";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each folder first, then its files, and so the reverse to clean up.
        std::vector<std::string> made;
        for (const std::string& name : c.made) {
            const std::string folder = name.substr(0, name.find('\\'));
            if (std::find(made.begin(), made.end(), folder) == made.end()) {
                ASSERT_TRUE(CreateDirectoryA((root + folder).c_str(), nullptr)) << folder;
                made.push_back(folder);
            }
            HANDLE file = CreateFileA((root + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(INVALID_HANDLE_VALUE, file) << name;
            CloseHandle(file);
            made.push_back(name);
        }

        EXPECT_EQ(0u, WaitForExit(StartOn(c.target)));
        for (const std::string& name : made) {
            const bool gone = std::find(c.gone.begin(), c.gone.end(), name) != c.gone.end();
            EXPECT_EQ(!gone, GetFileAttributesA((root + name).c_str()) != INVALID_FILE_ATTRIBUTES) << name;
        }
        for (auto name = made.rbegin(); name != made.rend(); ++name) {
            DeleteFileA((root + *name).c_str());
            RemoveDirectoryA((root + *name).c_str());
        }
    }
}

TEST_F(Remover, WaitsHiddenUntilClosedAndThenLeavesTheTarget)
{
    MakeFolder("Held");
    HeldFile held(PathOf("Held\\tool.exe"));
    ASSERT_TRUE(held.IsHeld());
    const std::string deletable = MakeTool();
    const struct {
        const char* what;
        std::string target;
        DWORD showFlag;
        DWORD closeAfterMs;
    } cases[] = {
        // Several ticks go by without effect, and the window never shows.
        {"held file", PathOf("Held\\tool.exe"), NO_SHOW_FLAG, 1000},
        {"held file, asked to show maximized", PathOf("Held\\tool.exe"), SW_SHOWMAXIMIZED, 1000},
        {"held file, asked to show", PathOf("Held\\tool.exe"), SW_SHOWNORMAL, 1000},
        // A close is no last attempt: the file stays.
        {"deletable file, closed before the first tick", deletable, NO_SHOW_FLAG, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HWND window = nullptr;
        PROCESS_INFORMATION process = StartWaiting(c.target, &window, Launch().Showing(c.showFlag));
        ASSERT_NE(nullptr, window);
        // Found as the guide tells callers and users to find it, by its
        // class and its title, written here as the guide writes them.
        EXPECT_EQ(window, FindWindowA("..:: Uninstall", "..:: Uninstall"));
        Sleep(c.closeAfterMs);
        EXPECT_FALSE(IsWindowVisible(window));
        EXPECT_EQ(STILL_ACTIVE, WaitForExit(process, 0));
        CloseFromOutside(process);
        EXPECT_TRUE(Exists("Held\\tool.exe"));
        EXPECT_TRUE(Exists("Tool\\tool.exe"));
    }
}

// The file that the path named at start, and only that file. Between two
// ticks (here: while the program is suspended), the holder lets go and
// another process, an upgrade say, acts on the name. Whatever then bears
// the name stays, and so does the folder; the program ends.
TEST_F(Remover, EndsWithoutTouchingAFileThatTookTheName)
{
    const std::string target = PathOf("Tool\\uninstall.exe");
    const struct {
        const char* what;
        bool deleteFirst;
        bool makeAnew;
    } cases[] = {
        // NSIS's WriteUninstaller over the old uninstaller, right after it exited.
        {"written over in place", false, true},
        // The upgrade pattern: Delete, then WriteUninstaller.
        {"deleted and made anew", true, true},
        {"deleted", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakeFolder("Tool");
        HeldFile held(target);
        ASSERT_TRUE(held.IsHeld());
        PROCESS_INFORMATION process = StartWaiting(target);
        Sleep(2 * REMOVE_TIMER_MS + REMOVE_TIMER_MS / 2);

        // SuspendThread only asks; reading the context waits until the
        // thread has stopped. While the file is held, no attempt holds a
        // handle of it: the open for deletion is refused.
        ASSERT_NE(static_cast<DWORD>(-1), SuspendThread(process.hThread));
        CONTEXT context = {};
        context.ContextFlags = CONTEXT_CONTROL;
        ASSERT_TRUE(GetThreadContext(process.hThread, &context));
        held.Release();
        if (c.deleteFirst)
            EXPECT_TRUE(DeleteFileA(target.c_str()));
        if (c.makeAnew)
            WriteNewFile(target);
        ResumeThread(process.hThread);

        EXPECT_EQ(0u, WaitForExit(process));
        EXPECT_EQ(c.makeAnew, Exists("Tool\\uninstall.exe"));
        EXPECT_TRUE(Exists("Tool"));
        std::filesystem::remove_all(PathOf("Tool"));
    }
}

// The deletion was accepted and left pending by a holder with delete
// sharing; the moment the holder lets go, another file takes the name.
// That file stays, and so does the folder; the program ends. The release
// comes half a period after a tick: at each tick the program looks at the
// name, and Wine, unlike Windows, lets that look open a file whose deletion
// is pending, which keeps it a moment longer.
TEST_F(Remover, EndsWithoutTouchingAFileMadeAnewAfterAPendingDeletion)
{
    const std::string target = PathOf("Tool\\uninstall.exe");
    MakeFolder("Tool");
    HeldFile held(target, FILE_SHARE_READ | FILE_SHARE_DELETE);
    ASSERT_TRUE(held.IsHeld());
    PROCESS_INFORMATION process = StartWaiting(target);
    Sleep(4 * REMOVE_TIMER_MS + REMOVE_TIMER_MS / 2);
    EXPECT_EQ(STILL_ACTIVE, WaitForExit(process, 0));
    EXPECT_TRUE(Exists("Tool\\uninstall.exe"));

    held.Release();
    WriteNewFile(target);
    EXPECT_EQ(0u, WaitForExit(process));
    EXPECT_TRUE(Exists("Tool\\uninstall.exe"));
    EXPECT_TRUE(Exists("Tool"));
}

// An upgrade of the same build writes the same uninstaller over the old
// one (NSIS's File): the same file id, bytes and size, and its last-write
// time set back. Only the change time, which every write moves, tells it
// from the file recorded: the program ends and the new file stays, every
// time. The holder shares writing, so that the rewrite comes while the
// program waits.
TEST_F(Remover, EndsWithoutTouchingTheSameBytesWrittenAgain)
{
    const std::string target = PathOf("Tool\\uninstall.exe");
    const char bytes[] = "the uninstaller of this build";
    const auto writeBytes = [&](const FILETIME* time) {
        HANDLE file = CreateFileA(target.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(file, bytes, sizeof bytes, &written, nullptr));
        if (time != nullptr)
            EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, time));
        CloseHandle(file);
    };
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        MakeFolder("Tool");
        HeldFile held(target, FILE_SHARE_READ | FILE_SHARE_WRITE);
        ASSERT_TRUE(held.IsHeld());
        writeBytes(nullptr);
        WIN32_FILE_ATTRIBUTE_DATA before = {};
        ASSERT_TRUE(GetFileAttributesExA(target.c_str(), GetFileExInfoStandard, &before));
        PROCESS_INFORMATION process = StartWaiting(target);
        Sleep(REMOVE_TIMER_MS + REMOVE_TIMER_MS / 2);

        writeBytes(&before.ftLastWriteTime);
        WIN32_FILE_ATTRIBUTE_DATA after = {};
        ASSERT_TRUE(GetFileAttributesExA(target.c_str(), GetFileExInfoStandard, &after));
        EXPECT_EQ(0, CompareFileTime(&before.ftLastWriteTime, &after.ftLastWriteTime));
        EXPECT_EQ(before.nFileSizeLow, after.nFileSizeLow);
        held.Release();

        EXPECT_EQ(0u, WaitForExit(process));
        EXPECT_TRUE(Exists("Tool\\uninstall.exe"));
        std::filesystem::remove_all(PathOf("Tool"));
    }
}

// DispatchMessageA calls a WM_TIMER's lParam as a timer procedure; any
// process may post one. The program never dispatches such a message.
TEST_F(Remover, NeverCallsATimerProcedurePostedFromOutside)
{
    MakeFolder("Tool");
    HeldFile held(PathOf("Tool\\tool.exe"));
    ASSERT_TRUE(held.IsHeld());
    HWND window = nullptr;
    PROCESS_INFORMATION process = StartWaiting(PathOf("Tool\\tool.exe"), &window);
    ASSERT_NE(nullptr, window);
    // kernel32 lies at the same address in every process of the session.
    const LPARAM exitProcess =
        reinterpret_cast<LPARAM>(GetProcAddress(GetModuleHandleA("kernel32"), "ExitProcess"));
    ASSERT_NE(0, exitProcess);
    EXPECT_TRUE(PostMessageA(window, WM_TIMER, REMOVE_TIMER_ID, exitProcess));
    EXPECT_TRUE(PostMessageA(window, WM_TIMER, REMOVE_TIMER_ID, 1));
    Sleep(750);
    EXPECT_EQ(STILL_ACTIVE, WaitForExit(process, 0));

    ReleaseAndExpectGone(held, process, "Tool");
}

// An uninstaller run in place is a running exe: its deletion is refused
// until it exits, read-only or not, and a read-only flag cleared for a
// second try comes back while it is refused. Here the running program is
// another remover.exe, copied as Tool\uninstall.exe and waiting on a held file.
TEST_F(Remover, WaitsForARunningExeAndKeepsItsReadOnlyFlagMeanwhile)
{
    MakeFolder("Tool");
    MakeFolder("Held");
    HeldFile held(PathOf("Held\\data.bin"));
    ASSERT_TRUE(held.IsHeld());
    const std::string uninstaller = PathOf("Tool\\uninstall.exe");
    ASSERT_TRUE(CopyFileW((Widen(ProgramFolder()) + REMOVER_IMAGE).c_str(), Widen(uninstaller).c_str(), TRUE));
    PROCESS_INFORMATION running =
        Start("uninstall.exe " + PathOf("Held\\data.bin"), Launch().Image(Widen(uninstaller)));
    ASSERT_NE(nullptr, WaitForRemoverWindow(running.dwProcessId, HANG_MS));
    const DWORD readOnly = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE;
    ASSERT_TRUE(SetFileAttributesA(uninstaller.c_str(), readOnly));

    // An attempt clears the flag and puts it back within one tick: it is
    // read once the first remover.exe, closed from outside, has ended, so
    // that no attempt can be under way.
    PROCESS_INFORMATION refused = StartWaiting(uninstaller);
    Sleep(1000);
    EXPECT_EQ(STILL_ACTIVE, WaitForExit(refused, 0));
    CloseFromOutside(refused);
    EXPECT_EQ(readOnly, GetFileAttributesA(uninstaller.c_str()));

    PROCESS_INFORMATION process = StartWaiting(uninstaller);
    CloseFromOutside(running);
    EXPECT_EQ(0u, WaitForExit(process));
    EXPECT_FALSE(Exists("Tool"));
}

TEST_F(Remover, TakesTheWholeTailAsThePath)
{
    MakeFolder("Old Files");
    MakeFile("Old Files\\a b.txt");
    MakeFolder("100% sure");
    MakeFile("100% sure\\%s%n%x.exe");
    const std::string slashed = [&] {
        std::string path = MakeTool("Slashed");
        std::replace(path.begin(), path.end(), '\\', '/');
        return path;
    }();
    const struct {
        std::string commandLine;
        const char* folder;
    } cases[] = {
        {"\"C:\\Program Files\\remover.exe\"   " + PathOf("Old Files\\a b.txt"), "Old Files"},
        {"remover.exe " + PathOf("100% sure\\%s%n%x.exe"), "100% sure"},
        {"remover.exe " + slashed, "Slashed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        EXPECT_EQ(0u, WaitForExit(Start(c.commandLine)));
        EXPECT_FALSE(Exists(c.folder));
    }
}

TEST_F(Remover, TwoInstancesEachRemoveTheirOwnTarget)
{
    MakeFolder("First");
    MakeFolder("Second");
    HeldFile first(PathOf("First\\tool.exe"));
    HeldFile second(PathOf("Second\\tool.exe"));
    PROCESS_INFORMATION firstProcess = StartOn(PathOf("First\\tool.exe"));
    PROCESS_INFORMATION secondProcess = StartOn(PathOf("Second\\tool.exe"));
    HWND firstWindow = WaitForRemoverWindow(firstProcess.dwProcessId, HANG_MS);
    HWND secondWindow = WaitForRemoverWindow(secondProcess.dwProcessId, HANG_MS);
    ASSERT_NE(nullptr, firstWindow);
    ASSERT_NE(nullptr, secondWindow);
    EXPECT_NE(firstWindow, secondWindow);

    first.Release();
    EXPECT_EQ(0u, WaitForExit(firstProcess));
    EXPECT_FALSE(Exists("First"));
    EXPECT_TRUE(Exists("Second\\tool.exe"));
    EXPECT_EQ(STILL_ACTIVE, WaitForExit(secondProcess, 0));

    second.Release();
    EXPECT_EQ(0u, WaitForExit(secondProcess));
    EXPECT_FALSE(Exists("Second"));
}

// An installer that set its output folder to the install folder starts the
// program from there; the program's own current directory must not keep it.
// Its own current directory never keeps the folder, whatever form the path
// takes: a \\?\ path, taken as it stands, leaves the start folder too.
TEST_F(Remover, RemovesTheFolderItWasStartedIn)
{
    for (const char* prefix : {"", "\\\\?\\"}) {
        SCOPED_TRACE(prefix);
        const std::string target = MakeTool();
        EXPECT_EQ(0u, WaitForExit(StartOn(prefix + target, Launch().In(PathOf("Tool")))));
        EXPECT_FALSE(Exists("Tool"));
    }
}

// A folder in use for a moment (another process's current directory, let
// go within a second) is tried again, and goes.
TEST_F(Remover, RemovesAFolderOnceAnotherProcessLetsGoOfIt)
{
    const std::string target = MakeTool();
    char before[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, before);
    ASSERT_TRUE(SetCurrentDirectoryA(PathOf("Tool").c_str()));
    PROCESS_INFORMATION process = StartOn(target);
    const bool fileGone = WaitUntilGone(target, HANG_MS) > 0;
    Sleep(4 * REMOVE_TIMER_MS);
    const bool folderKept = Exists("Tool");
    SetCurrentDirectoryA(before);
    ASSERT_TRUE(fileGone);
    EXPECT_TRUE(folderKept) << "a current directory did not keep its folder here";
    EXPECT_EQ(0u, WaitForExit(process));
    EXPECT_FALSE(Exists("Tool"));
}

// A relative target is the start folder's. Made absolute at start, it lets
// the program leave that folder, which may be the very one to remove.
TEST_F(Remover, ResolvesARelativeTargetAgainstTheFolderItWasStartedIn)
{
    const std::string root = PathOf("");
    const std::string drive = root.substr(0, 2);
    const std::string longName(240, 'n');
    const struct {
        const char* what;
        std::string folder;
        std::string file;
        std::string target;
        std::string workingFolder;
        bool folderGoes;
    } cases[] = {
        {"below the start folder", "Below", "tool.exe", "Below\\tool.exe", root, true},
        {"dot", "Dot", "tool.exe", ".\\tool.exe", PathOf("Dot"), true},
        {"dot dot", "App", "tool.exe", "..\\App\\tool.exe", PathOf("App"), true},
        {"rooted, without drive", "Rooted", "tool.exe", PathOf("Rooted\\tool.exe").substr(2),
         PathOf("Rooted"), true},
        {"drive, without root", "Drive", "tool.exe", drive + "tool.exe", PathOf("Drive"), true},
        // Without a folder part there is no folder to remove.
        {"bare name", "Bare", "tool.exe", "tool.exe", PathOf("Bare"), false},
        // Too long once absolute: resolved as it stands, the folder kept.
        {"too long once absolute", "Long", longName, ".\\" + longName, PathOf("Long"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LE(c.target.size(), 255u);
        MakeFolder(c.folder);
        MakeFile(c.folder + "\\" + c.file);
        EXPECT_EQ(0u, WaitForExit(StartOn(c.target, Launch().In(c.workingFolder))));
        EXPECT_FALSE(Exists(c.folder + "\\" + c.file));
        EXPECT_EQ(!c.folderGoes, Exists(c.folder));
    }
}

// The path is counted in bytes of the code page the program reads it in:
// UTF-8 for the shipped image, the ANSI code page for the one without the
// manifest's setting. 255 bytes fit; at 256 nothing is started, even where
// the last character straddles the limit: cut to fit, the path would name
// the file of its first 255 bytes, or of its whole characters below them.
TEST_F(Remover, TakesATargetOfUpTo255Bytes)
{
    const struct {
        const wchar_t* image;
        UINT codePage;
        const wchar_t* lastCharacter;
    } cases[] = {
        {REMOVER_IMAGE, CP_UTF8, L"x"},
        // Three bytes in UTF-8, two in code page 932.
        {REMOVER_IMAGE, CP_UTF8, L"\u4E88"},
        {ANSI_REMOVER_IMAGE, CP_ACP, L"x"},
        {ANSI_REMOVER_IMAGE, CP_ACP, L"\u4E88"},
    };
    const std::wstring folder = PathOf(std::wstring(L"Limit")) + L"\\";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.image == REMOVER_IMAGE ? "UTF-8 image" : "ANSI image") +
                     ", last character U+" + std::to_string(static_cast<int>(c.lastCharacter[0])));
        BOOL inexact = FALSE;
        auto bytes = [&](const std::wstring& text) {
            return WideCharToMultiByte(c.codePage, c.codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS,
                                       text.c_str(), -1, nullptr, 0, nullptr,
                                       c.codePage == CP_UTF8 ? nullptr : &inexact) - 1;
        };
        const int fixed = bytes(folder + c.lastCharacter);
        if (inexact)
            continue; // Not a character of this code page.
        const std::wstring longest = folder + std::wstring(255 - fixed, L'x') + c.lastCharacter;
        const std::wstring cutShort = folder + std::wstring(256 - fixed, L'x');
        const std::wstring tooLong = cutShort + c.lastCharacter;
        ASSERT_EQ(255, bytes(longest));
        ASSERT_EQ(256, bytes(tooLong));
        MakeFolder(std::wstring(L"Limit"));
        const size_t root = PathOf(std::wstring()).size() + 1;
        MakeFile(longest.substr(root));
        MakeFile(cutShort.substr(root));

        const Watched watched = WatchWindowsMade(L"remover.exe " + tooLong, HANG_MS, Launch().Image(c.image));
        EXPECT_TRUE(watched.windows.empty());
        EXPECT_EQ(0u, WaitForExit(watched.process, 0));
        EXPECT_TRUE(std::filesystem::exists(longest));
        EXPECT_TRUE(std::filesystem::exists(cutShort));

        EXPECT_EQ(0u, WaitForExit(Start(L"remover.exe " + longest, Launch().Image(c.image))));
        EXPECT_FALSE(std::filesystem::exists(longest));
        std::filesystem::remove_all(PathOf(std::wstring(L"Limit")));
    }
}

} // namespace
