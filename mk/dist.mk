# make dist: what a DOS user gets, in $(BUILD)/dist/: BRENNICK.COM from the
# main build and BRENNICK.TXT, the guide, with DOS line ends (CR LF).
DIST ?= $(BUILD)/dist

.PHONY: dist

dist: build
	rm -rf $(DIST) && mkdir -p $(DIST)
	cp $(BUILD)/BRENNICK.COM $(DIST)/BRENNICK.COM
	sed 's/\r*$$/\r/' doc/BRENNICK.TXT > $(DIST)/BRENNICK.TXT
	@# Every line must end in CR LF, with no bare LF left.
	@if LC_ALL=C grep -q "$$(printf '[^\r]$$')" $(DIST)/BRENNICK.TXT; then \
	    echo "dist: BRENNICK.TXT has a line without CR LF" >&2; exit 1; fi
	@ls -l $(DIST)
