# make dist: the packages, in $(BUILD)/dist/:
#   brennick_<version>_amd64.deb  the host program as a Debian package
#   BRENNICK.ZIP                  the DOS program in the FreeDOS package layout
# (both built by the CMake target brennick_packages, see cmake/packaging.cmake)
# and, unpacked for a DOS user who copies files by hand, BRENNICK.COM,
# BRENNICK.TXT (the guide as DOS text) and LICENSE.TXT, the same bytes as in
# the ZIP (written beside it by packaging/dos_zip.py, which also checks the
# texts), the web page's folder as brennick-web.zip (mk/web.mk), and
# brennick-windows.zip, the Windows program (cmake/windows.cmake).
# Only what the packages hold is built: no tests, whatever the build folder
# was configured with.
DIST ?= $(BUILD)/dist

.PHONY: dist deps-dist

deps-dist:
	@sh tools/install-deps.sh dist

# Configured again, so that an emscripten installed since is found.
dist: deps-dist
	cmake -S . -B $(BUILD) >/dev/null
	+cmake --build $(BUILD) $(BUILD_JOBS) --target brennick_packages brennick_web_zip brennick_windows_zip
	rm -rf $(DIST) && mkdir -p $(DIST)
	cp $(BUILD)/package/brennick_*.deb $(BUILD)/package/BRENNICK.ZIP $(BUILD)/package/unpacked/* $(DIST)/
	cp $(BUILD)/package/brennick-web.zip $(BUILD)/package/brennick-windows.zip $(DIST)/
	@ls -l $(DIST)
