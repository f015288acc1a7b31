# make web: the web page, $(BUILD)/web/index.html and its one script,
# brennick.js (the program as WebAssembly inside it), built by emscripten in
# a build tree of its own ($(BUILD)/wasm; cmake/web.cmake). The same commit
# gives the same bytes. make dist packs the folder as brennick-web.zip.
.PHONY: web deps-web

deps-web:
	@sh tools/install-deps.sh web

# Configured again, so that an emscripten installed since is found.
web: deps-web
	cmake -S . -B $(BUILD) >/dev/null
	+cmake --build $(BUILD) $(BUILD_JOBS) --target brennick_web
	@ls -l $(BUILD)/web
