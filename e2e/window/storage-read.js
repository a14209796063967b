const got = localStorage.getItem("plumobudget.e2e");
return { failures: got === EXPECTED.token ? [] : ["after restart: " + got] };
