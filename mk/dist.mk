# make dist: the packages, in $(BUILD)/dist/:
#   brennick_<version>_amd64.deb  the host program as a Debian package
#   BRENNICK.ZIP                  the DOS program in the FreeDOS package layout
# (both built by the CMake target brennick_packages, see cmake/packaging.cmake)
# and, unpacked for a DOS user who copies files by hand, BRENNICK.COM and
# BRENNICK.TXT, the guide, with DOS line ends (CR LF).
DIST ?= $(BUILD)/dist

.PHONY: dist deps-dist

deps-dist:
	@sh tools/install-deps.sh dist

dist: build deps-dist
	cmake --build $(BUILD) --target brennick_packages
	rm -rf $(DIST) && mkdir -p $(DIST)
	cp $(BUILD)/package/brennick_*.deb $(BUILD)/package/BRENNICK.ZIP $(DIST)/
	cp $(BUILD)/BRENNICK.COM $(DIST)/BRENNICK.COM
	chmod 644 $(DIST)/BRENNICK.COM
	sed 's/\r*$$/\r/' doc/BRENNICK.TXT > $(DIST)/BRENNICK.TXT
	@# A DOS screen shows it with TYPE: plain ASCII, CR LF, under 80 columns.
	@if LC_ALL=C grep -q "$$(printf '[^\r]$$')" $(DIST)/BRENNICK.TXT; then \
	    echo "dist: BRENNICK.TXT has a line without CR LF" >&2; exit 1; fi
	@if LC_ALL=C grep -q "$$(printf '[^\r -~]')" $(DIST)/BRENNICK.TXT; then \
	    echo "dist: BRENNICK.TXT has a byte that is not plain ASCII" >&2; exit 1; fi
	@if LC_ALL=C awk 'length > 80 { bad = 1 } END { exit !bad }' $(DIST)/BRENNICK.TXT; then \
	    echo "dist: BRENNICK.TXT has a line of 80 columns or more" >&2; exit 1; fi
	@ls -l $(DIST)
