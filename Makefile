# The two commands: `make run` and `make test`. Both set everything up first.
# Every recipe runs the project's own Node 22 (scripts/node-env), never the
# machine's.
SHELL := /bin/bash
.PHONY: setup run test bench ui native

setup:
	@scripts/setup

# `make ui` is the browser build (build/ui); the native build makes and embeds
# its own desktop build (build/desktop-ui).
ui: setup
	source scripts/node-env && npx vite build --config ui/vite.config.ts

native: setup
	scripts/build-native

run: setup
	@scripts/run

test: setup
	@scripts/test

bench: setup
	@scripts/bench
