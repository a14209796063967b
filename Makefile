# The two commands: `make run` and `make test`. Both set everything up first.
.PHONY: setup run test bench ui native

setup:
	@scripts/setup

ui: setup
	npx vite build --config ui/vite.config.ts

native: setup ui
	scripts/build-native

run: setup
	@scripts/run

test: setup
	@scripts/test

bench: setup
	@scripts/bench
