"""The Windows runner's workflow, read as GitHub reads it: it builds the
test package on Debian as the README does, then runs run-tests.cmd and
windows_facts on a hosted Windows runner, after the package, and keeps
the logs even where a test failed.
    check_workflow.py WORKFLOW"""
import sys

import yaml

with open(sys.argv[1], encoding="utf-8") as file:
    workflow = yaml.safe_load(file)
failures = []


def expect(condition, what):
    if not condition:
        failures.append(what)


jobs = workflow.get("jobs", {})
package, run = jobs.get("package", {}), jobs.get("run", {})
package_steps = [step.get("run", "") for step in package.get("steps", [])]
expect(package.get("container") == "debian:12", "the package is not built on Debian 12")
expect("tools/install-deps" in package_steps, "the package job does not install what the README says")
expect(any("windows_test_package" in step for step in package_steps), "the package job builds no test package")
expect(str(run.get("runs-on", "")).startswith("windows-"), "the run job is on no Windows runner")
expect(run.get("needs") == "package", "the run job does not wait for the package")
run_steps = run.get("steps", [])
expect(any("run-tests.cmd" in step.get("run", "") for step in run_steps), "the run job runs no run-tests.cmd")
expect(any("windows_facts.exe" in step.get("run", "") for step in run_steps), "the run job checks no Windows facts")
expect(any(step.get("if") == "always()" and "upload-artifact" in step.get("uses", "") for step in run_steps),
       "the run job keeps no logs where a test failed")
for failure in failures:
    print(f"check_workflow: {failure}", file=sys.stderr)
sys.exit(1 if failures else 0)
