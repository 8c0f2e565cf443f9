#!/usr/bin/env python3
"""The ICU imports check on a small header of each kind of declaration, and
on ICU's real headers where they are installed: what it must let through and
what it must refuse."""
import pathlib
import subprocess
import sys
import tempfile

TOOL = pathlib.Path(__file__).with_name("check_icu_imports.py")

HEADER = r"""
/**
 * Old and stable.
 * @stable ICU 2.0
 */
U_CAPI int32_t U_EXPORT2
u_old(const UChar *s);

/** @stable ICU 64 */
U_CAPI const char * U_EXPORT2 u_atTheLimit(void);

/**
 * @param x a number
 * @stable ICU 65
 */
U_CAPI UBool U_EXPORT2 u_tooNew(int32_t x);

/** @draft ICU 72 */
U_CAPI void U_EXPORT2 u_draft(void);

/** @deprecated ICU 2.4 Use u_old() instead. */
U_CAPI void U_EXPORT2 u_deprecated(void);

/** Behind a stable macro, through an internal one. @internal */
U_CAPI UChar32 U_EXPORT2 u_behindMacro(const uint8_t *s);

/** @internal */
U_CAPI UChar32 U_EXPORT2 u_internalOnly(const uint8_t *s);

/** @internal */
#define U_INTERNAL_STEP(s, c) UPRV_BLOCK_MACRO_BEGIN { \
    (c)=u_behindMacro(s); \
} UPRV_BLOCK_MACRO_END

/** @stable ICU 2.4 */
#define U_PUBLIC_STEP(s, c) U_INTERNAL_STEP(s, c)

class U_COMMON_API Thing {
public:
    /** @stable ICU 2.0 */
    int32_t method() const;
};
"""

CASES = [
    ("u_old", True, "ICU 2.0"),
    ("u_atTheLimit", True, "ICU 64"),
    ("u_behindMacro", True, "ICU 2.4"),
    ("u_tooNew", False, "first in ICU 65, newer than ICU 64"),
    ("u_draft", False, "draft"),
    ("u_deprecated", False, "deprecated"),
    ("u_internalOnly", False, "internal"),
    ("method", False, "not declared"),
    ("u_nowhere", False, "not declared"),
]


def check(folder, name):
    return subprocess.run([sys.executable, str(TOOL), "--headers", folder, "--names", name],
                          capture_output=True, text=True)


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        pathlib.Path(folder, "fixture.h").write_text(HEADER)
        for name, allowed, said in CASES:
            r = check(folder, name)
            if (r.returncode == 0) != allowed or said not in r.stdout + r.stderr:
                print(f"FAIL {name}: status {r.returncode}, {r.stdout}{r.stderr}")
                failures += 1
        empty = tempfile.mkdtemp(dir=folder)
        if check(empty, "u_old").returncode == 0:
            print("FAIL a folder without headers passed")
            failures += 1
    real = pathlib.Path("/usr/include/unicode")
    if (real / "ustring.h").exists():
        for name, allowed in [("u_strToLower", True), ("utf8_prevCharSafeBody", True),
                              ("u_stringHasBinaryProperty", False)]:
            if (check(str(real), name).returncode == 0) != allowed:
                print(f"FAIL {name} in {real}")
                failures += 1
    print("check_icu_imports_test:", "failed" if failures else "passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
